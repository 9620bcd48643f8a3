#include "present/window/x11_image.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

namespace pelmorin {

struct X11SharedImage::Shared {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
  GC gc = nullptr;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  SDL_Surface* surface = nullptr;
};

namespace {

// Whether the display refused the last request (a display elsewhere on the
// network cannot reach our memory, though it may have the extension).
bool refused = false;
int noteRefusal(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}

bool byteWide(unsigned long mask) {
  return mask == 0xFFul || mask == 0xFF00ul || mask == 0xFF0000ul || mask == 0xFF000000ul;
}

// The SDL pixel format of the window's visual when the image can be written
// as four 8-bit channels; SDL_PIXELFORMAT_UNKNOWN otherwise. A DirectColor
// visual (SDL's choice where the display has one, for its gamma ramps) is
// written the same way: SDL fills its colour map with straight ramps.
Uint32 formatOf(const Visual& visual) {
  if ((visual.c_class != TrueColor && visual.c_class != DirectColor) ||
      !byteWide(visual.red_mask) || !byteWide(visual.green_mask) || !byteWide(visual.blue_mask))
    return SDL_PIXELFORMAT_UNKNOWN;
  return SDL_MasksToPixelFormatEnum(32, Uint32(visual.red_mask), Uint32(visual.green_mask),
                                    Uint32(visual.blue_mask), 0);
}

}  // namespace

std::unique_ptr<X11SharedImage> X11SharedImage::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (!XShmQueryExtension(display) ||
      !XGetWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual)
    return nullptr;
  auto shared = std::make_unique<Shared>();
  shared->display = display;
  shared->window = info.info.x11.window;
  shared->visual = attributes.visual;
  shared->depth = attributes.depth;
  shared->format = formatOf(*attributes.visual);
  if (shared->format == SDL_PIXELFORMAT_UNKNOWN) return nullptr;
  shared->gc = XCreateGC(display, shared->window, 0, nullptr);
  if (!shared->gc) return nullptr;
  std::unique_ptr<X11SharedImage> image(new X11SharedImage(std::move(shared)));
  if (!image->fitWindow()) return nullptr;
  return image;
}

X11SharedImage::X11SharedImage(std::unique_ptr<Shared> shared) : shared_(std::move(shared)) {}

X11SharedImage::~X11SharedImage() {
  release();
  if (shared_->gc) XFreeGC(shared_->display, shared_->gc);
}

void X11SharedImage::release() {
  Shared& s = *shared_;
  if (s.surface) SDL_FreeSurface(s.surface);
  s.surface = nullptr;
  if (!s.image) return;
  if (s.segment.shmaddr) {
    // The display lets go of the memory before it is unmapped here.
    XShmDetach(s.display, &s.segment);
    XSync(s.display, False);
    shmdt(s.segment.shmaddr);
  }
  // The pixels and the segment's record are not Xlib's to free.
  s.image->data = nullptr;
  s.image->obdata = nullptr;
  XDestroyImage(s.image);
  s.image = nullptr;
  s.segment = {};
}

SDL_Surface* X11SharedImage::fitWindow() {
  Shared& s = *shared_;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(s.display, s.window, &attributes)) return nullptr;
  const int width = std::max(1, attributes.width), height = std::max(1, attributes.height);
  if (s.surface && s.surface->w == width && s.surface->h == height) return s.surface;
  release();
  s.image = XShmCreateImage(s.display, s.visual, unsigned(s.depth), ZPixmap, nullptr, &s.segment,
                            unsigned(width), unsigned(height));
  if (!s.image) return nullptr;
  const bool nativeOrder =
      (s.image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  const std::size_t bytes = std::size_t(s.image->bytes_per_line) * std::size_t(height);
  s.segment.shmid = s.image->bits_per_pixel == 32 && nativeOrder
                        ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600)
                        : -1;
  if (s.segment.shmid < 0) {
    release();
    return nullptr;
  }
  void* memory = shmat(s.segment.shmid, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    release();
    return nullptr;
  }
  s.segment.shmaddr = static_cast<char*>(memory);
  s.segment.readOnly = False;
  s.image->data = s.segment.shmaddr;
  XSync(s.display, False);
  refused = false;
  const auto before = XSetErrorHandler(noteRefusal);
  XShmAttach(s.display, &s.segment);
  XSync(s.display, False);
  XSetErrorHandler(before);
  // Marked for removal now, the segment goes when both sides let go of it,
  // however this process ends.
  shmctl(s.segment.shmid, IPC_RMID, nullptr);
  if (refused) {
    shmdt(s.segment.shmaddr);
    s.segment.shmaddr = nullptr;
    release();
    return nullptr;
  }
  s.surface = SDL_CreateRGBSurfaceWithFormatFrom(s.segment.shmaddr, width, height, 32,
                                                 s.image->bytes_per_line, s.format);
  if (!s.surface) release();
  return s.surface;
}

void X11SharedImage::send(std::span<const Area> areas) {
  Shared& s = *shared_;
  if (!s.surface) return;
  for (const Area& area : areas) {
    const SDL_Rect& r = area.rect;
    if (area.repeatOf < 0) {
      XShmPutImage(s.display, s.window, s.gc, s.image, r.x, r.y, r.x, r.y, unsigned(r.w),
                   unsigned(r.h), False);
      continue;
    }
    for (int y = r.y; y < r.y + r.h; ++y)
      XShmPutImage(s.display, s.window, s.gc, s.image, r.x, area.repeatOf, r.x, y, unsigned(r.w), 1,
                   False);
  }
  XFlush(s.display);
}

void X11SharedImage::sendWhole() {
  if (!shared_->surface) return;
  const Area whole{{0, 0, shared_->surface->w, shared_->surface->h}};
  send({&whole, 1});
}

}  // namespace pelmorin
