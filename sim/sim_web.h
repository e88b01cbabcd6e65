// The simulated device's web server on address:http_port. One connection at a time; each
// reply ends with the server closing the connection. Serves the status page
// "/admin/advanced", takes the upgrade command "/admin/upgrade?tftp://A.B.C.D:PORT/NAME",
// guards both with Digest when configured, and follows the device's web state (refusing,
// silent, empty) from Device. Logs each request's exact bytes.
#pragma once
#include "sim_device.h"

// Binds the listening socket now (so the caller can report readiness); false on failure.
bool web_bind_initial(Device& dev);
void web_serve(Device& dev);  // until dev.stop()
std::string status_page(const SimOptions& opt, const std::string& software);
