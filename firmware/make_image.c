/* Host tool of the build: makes the firmware images the programs embed, checks an image
 * before it is embedded, and writes the small program icon of the Windows build.
 *
 *   make_image image OUT [TAG16 [VERSION [SIZE [SEED]]]]
 *       Writes a deterministic image: bytes 0..15 TAG16 (padded with NULs, cut at 16),
 *       VERSION and its NUL at offset 92, every other byte from a fixed-seed xorshift.
 *       Defaults: "QoX5102 FiRmWaRe", "5.2.13(GW002)", 1000458 bytes, seed 0x51C0F1A5.
 *   make_image check IMAGE
 *       Exits 1 with a message when IMAGE is shorter than 128 bytes or its version text
 *       (offset 92) has no NUL within the first 128 bytes: the programs copy exactly that
 *       header and read the version out of the copy.
 *   make_image ico OUT
 *       Writes a 32x32 icon (one 32-bit image).
 *
 * Built with the host's C compiler even in the Windows cross build, so it runs at build
 * time on the build machine. The image bytes are not random in any sense that matters;
 * they only have to be the same on every build and unlike a run of zeros, so that a
 * transfer that drops or repeats a block cannot compare equal by accident. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { HEADER_SIZE = 128, VERSION_OFFSET = 92, TAG_SIZE = 16 };

static unsigned long xorshift32(unsigned long* state) {
  unsigned long x = *state & 0xFFFFFFFFUL;
  x ^= (x << 13) & 0xFFFFFFFFUL;
  x ^= x >> 17;
  x ^= (x << 5) & 0xFFFFFFFFUL;
  *state = x;
  return x;
}

static int write_image(const char* path, const char* tag, const char* version,
                       unsigned long size, unsigned long seed) {
  size_t tag_length = strlen(tag);
  size_t version_length = strlen(version);
  if (size < HEADER_SIZE) {
    fprintf(stderr, "make_image: size %lu is below the %d-byte header\n", size, HEADER_SIZE);
    return 1;
  }
  if (VERSION_OFFSET + version_length + 1 > HEADER_SIZE) {
    fprintf(stderr, "make_image: version \"%s\" does not fit the header (at most %d characters)\n",
            version, HEADER_SIZE - VERSION_OFFSET - 1);
    return 1;
  }
  if (seed == 0) seed = 1; /* xorshift stays at zero for ever from a zero state */
  FILE* out = fopen(path, "wb");
  if (!out) {
    perror(path);
    return 1;
  }
  unsigned long state = seed;
  for (unsigned long offset = 0; offset < size; ++offset) {
    unsigned long noise = xorshift32(&state);
    int byte = (int)(noise & 0xFF);
    if (offset < TAG_SIZE) {
      byte = offset < tag_length ? (unsigned char)tag[offset] : 0;
    } else if (offset >= VERSION_OFFSET && offset <= VERSION_OFFSET + version_length) {
      size_t i = offset - VERSION_OFFSET;
      byte = i < version_length ? (unsigned char)version[i] : 0;
    }
    if (fputc(byte, out) == EOF) {
      perror(path);
      fclose(out);
      return 1;
    }
  }
  if (fclose(out) != 0) {
    perror(path);
    return 1;
  }
  return 0;
}

enum { MAX_TFTP_IMAGE = 65535 * 512 - 1 };

static int check_image(const char* path) {
  unsigned char header[HEADER_SIZE];
  FILE* in = fopen(path, "rb");
  if (!in) {
    fprintf(stderr, "make_image: cannot read the firmware image %s\n", path);
    return 1;
  }
  size_t got = fread(header, 1, sizeof header, in);
  /* TFTP block numbers are 16 bits and the server never wraps them: 65,535 blocks of 512
     bytes less one byte (the last block is short) is the largest image it can deliver. */
  long size = fseek(in, 0, SEEK_END) == 0 ? ftell(in) : -1;
  fclose(in);
  if (size > MAX_TFTP_IMAGE) {
    fprintf(stderr,
            "make_image: the firmware image %s is %ld bytes long; TFTP can deliver at most %ld "
            "(65,535 blocks of 512 bytes)\n",
            path, size, (long)MAX_TFTP_IMAGE);
    return 1;
  }
  if (got < HEADER_SIZE) {
    fprintf(stderr,
            "make_image: the firmware image %s is %lu bytes long; an image needs at least %d "
            "bytes (model tag at 0, version text at %d)\n",
            path, (unsigned long)got, HEADER_SIZE, VERSION_OFFSET);
    return 1;
  }
  if (!memchr(header + VERSION_OFFSET, 0, HEADER_SIZE - VERSION_OFFSET)) {
    fprintf(stderr,
            "make_image: the firmware image %s has no NUL after its version text within the "
            "first %d bytes (version at offset %d)\n",
            path, HEADER_SIZE, VERSION_OFFSET);
    return 1;
  }
  return 0;
}

static void put16(FILE* out, unsigned v) {
  fputc((int)(v & 0xFF), out);
  fputc((int)((v >> 8) & 0xFF), out);
}

static void put32(FILE* out, unsigned long v) {
  put16(out, (unsigned)(v & 0xFFFF));
  put16(out, (unsigned)((v >> 16) & 0xFFFF));
}

/* A blue rounded square with a white arrow pointing up: enough to tell the window apart. */
static int write_icon(const char* path) {
  enum { W = 32, H = 32 };
  const unsigned long pixels = W * H * 4, mask = H * 4; /* mask rows: 32 bits, padded to 4 */
  const unsigned long dib = 40 + pixels + mask;
  FILE* out = fopen(path, "wb");
  if (!out) {
    perror(path);
    return 1;
  }
  put16(out, 0);  /* reserved */
  put16(out, 1);  /* type: icon */
  put16(out, 1);  /* one image */
  fputc(W, out);
  fputc(H, out);
  fputc(0, out);  /* no palette */
  fputc(0, out);
  put16(out, 1);  /* planes */
  put16(out, 32); /* bits per pixel */
  put32(out, dib);
  put32(out, 6 + 16);
  put32(out, 40); /* BITMAPINFOHEADER */
  put32(out, W);
  put32(out, H * 2); /* colour rows and mask rows */
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, pixels + mask);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  for (int row = H - 1; row >= 0; --row) { /* bottom-up */
    for (int col = 0; col < W; ++col) {
      int inside = row >= 2 && row < H - 2 && col >= 2 && col < W - 2;
      int dx = col < 16 ? 15 - col : col - 16;
      int arrow = (row >= 6 && row < 16 && dx <= row - 6) || (row >= 16 && row < 27 && dx <= 2);
      unsigned char b = 0, g = 0, r = 0, a = 0;
      if (inside) {
        a = 255;
        if (arrow) {
          b = g = r = 255;
        } else {
          b = 200;
          g = 90;
          r = 20;
        }
      }
      fputc(b, out);
      fputc(g, out);
      fputc(r, out);
      fputc(a, out);
    }
  }
  for (unsigned long i = 0; i < mask; ++i) fputc(0, out); /* alpha decides */
  if (fclose(out) != 0) {
    perror(path);
    return 1;
  }
  return 0;
}

static int usage(void) {
  fprintf(stderr,
          "usage: make_image image OUT [TAG16 [VERSION [SIZE [SEED]]]]\n"
          "       make_image check IMAGE\n"
          "       make_image ico OUT\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  if (strcmp(argv[1], "image") == 0) {
    const char* tag = argc > 3 ? argv[3] : "QoX5102 FiRmWaRe";
    const char* version = argc > 4 ? argv[4] : "5.2.13(GW002)";
    unsigned long size = argc > 5 ? strtoul(argv[5], NULL, 0) : 1000458UL;
    unsigned long seed = argc > 6 ? strtoul(argv[6], NULL, 0) : 0x51C0F1A5UL;
    return write_image(argv[2], tag, version, size, seed);
  }
  if (strcmp(argv[1], "check") == 0) return check_image(argv[2]);
  if (strcmp(argv[1], "ico") == 0) return write_icon(argv[2]);
  return usage();
}
