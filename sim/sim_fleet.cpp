/*
 * Derives one device's settings from the process-wide options. It makes a copy reduced to one
 * device and moves it to its own address. For k above 1 it also gives the copy its own serial, MAC
 * and fault seed. Then it applies that device's rows of the device table in order.
 */
#include "sim_fleet.h"

#include <cstdio>

bool device_options(const SimOptions& common, int k, SimOptions* out) {
  SimOptions o = common;
  // The copy is one device: the fleet's own settings stay with the process.
  o.devices = 1;
  o.device_flags.clear();
  o.log_dir.clear();
  uint32_t base = 0;
  parse_ipv4(common.address, &base);
  o.address = ipv4_text(base + static_cast<uint32_t>(k - 1));
  if (k > 1) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", k % 1000);
    // Serial QX123456 with k = 7 becomes QX123007. A serial of three characters or fewer is
    // replaced by the digits alone.
    o.serial = (o.serial.size() > 3 ? o.serial.substr(0, o.serial.size() - 3) : std::string()) + digits;
    // The last two bytes are added as one 16-bit number, so 00:FF plus 1 gives 01:00. A carry out
    // of the two bytes is lost.
    unsigned low = ((o.mac_bytes[4] << 8) | o.mac_bytes[5]) + static_cast<unsigned>(k - 1);
    o.mac_bytes[4] = static_cast<uint8_t>((low >> 8) & 255);
    o.mac_bytes[5] = static_cast<uint8_t>(low & 255);
    char mac[16];
    std::snprintf(mac, sizeof mac, "%02X%02X%02X%02X%02X%02X", o.mac_bytes[0], o.mac_bytes[1], o.mac_bytes[2],
                  o.mac_bytes[3], o.mac_bytes[4], o.mac_bytes[5]);
    o.mac = mac;
    o.faults.seed = common.faults.seed + static_cast<uint64_t>(k - 1);
  }
  for (const auto& row : common.device_flags) {
    if (row.first != k) continue;
    if (!parse_device_flags(row.second, &o)) {
      std::fprintf(stderr, "qoxsim: in the row of device %d: %s\n", k, row.second.c_str());
      return false;
    }
  }
  *out = o;
  return true;
}
