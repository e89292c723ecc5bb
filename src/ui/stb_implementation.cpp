// The PNG decoder and the PNG and BMP encoders of stb, compiled here where no system library holds them
// (the Windows program).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
