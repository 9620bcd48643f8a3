// Two dumb buffers flipped where the driver flips, one otherwise. The
// picture is scaled once into memory of our own (the buffers may be slow to
// read) and each buffer is brought up to date by copying the spans it lacks.
#include "present/kms/presenter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "options/messages.h"
#include "present/kms/buffer_damage.h"
#include "present/kms/screen_choice.h"
#include "present/kms/vt_tenant.h"
#include "present/pace/frame_pacer.h"
#include "present/scale/geometry.h"
#include "present/scale/scaler.h"
#include "present/terminal/keys.h"
#include "process/stop_signals.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait: a stop signal that finds no wait to wake is seen
// this soon.
constexpr auto waitSlice = std::chrono::milliseconds(100);
// A flip that has not completed by then never will (a hung device).
constexpr auto longestFlip = std::chrono::seconds(1);
// Bounds the search in openDevice(): card0 to card7 are tried.
constexpr int mostCards = 8;

// Copied into a string at once, as a later strerror() may overwrite its text.
std::string errorText(int error) { return std::strerror(error); }

// Wakes the waits on a stop signal.
int stopWake[2] = {-1, -1};
// write() is among the calls allowed in a signal handler. The pipe is non-blocking, so a full one
// makes the write fail instead of hanging; the bytes already in it wake the poll just as well.
void wakeOnStop() {
  if (stopWake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(stopWake[1], &byte, 1);
  }
}

// A variable set to the empty string counts as unset. The pointer returned belongs to the
// environment and is not to be freed.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Each field stays zero or null until the step that fills it has succeeded. close() tests them one
// by one and so can undo a buffer that makeBuffers() left half made.
struct DumbBuffer {
  std::uint32_t handle = 0;
  std::uint32_t framebuffer = 0;
  std::uint32_t pitch = 0;
  std::uint64_t size = 0;
  std::uint8_t* pixels = nullptr;
};

// What the device reports of its outputs, in the form the choice reads.
// `allModes`: each output's modes as the device gives them, to set one.
std::vector<ScreenOutput> readOutputs(int fd, const drmModeRes& resources,
                                      std::vector<std::vector<drmModeModeInfo>>& allModes) {
  std::vector<ScreenOutput> outputs;
  // `outputs` and `allModes` grow together, one entry per connector that could be read, so an
  // index into one fits the other. A connector that cannot be read is left out of both.
  for (int c = 0; c < resources.count_connectors; ++c) {
    drmModeConnector* connector = drmModeGetConnector(fd, resources.connectors[c]);
    if (!connector) continue;
    ScreenOutput output;
    output.id = connector->connector_id;
    output.connected = connector->connection == DRM_MODE_CONNECTED;
    std::vector<drmModeModeInfo> modes(connector->modes, connector->modes + connector->count_modes);
    for (const drmModeModeInfo& m : modes)
      output.modes.push_back({m.hdisplay, m.vdisplay, int(m.clock), m.htotal, m.vtotal,
                              (m.flags & DRM_MODE_FLAG_INTERLACE) != 0,
                              (m.flags & DRM_MODE_FLAG_DBLSCAN) != 0,
                              (m.type & DRM_MODE_TYPE_PREFERRED) != 0});
    // An id of zero means that no encoder is attached, and the output then has no current CRTC to
    // report.
    if (connector->encoder_id != 0)
      if (drmModeEncoder* encoder = drmModeGetEncoder(fd, connector->encoder_id)) {
        output.currentCrtc = encoder->crtc_id;
        drmModeFreeEncoder(encoder);
      }
    for (int e = 0; e < connector->count_encoders; ++e)
      if (drmModeEncoder* encoder = drmModeGetEncoder(fd, connector->encoders[e])) {
        // Bit i of possible_crtcs stands for a place in resources.crtcs, not for a CRTC id: a mask
        // of 5 (binary 101) allows crtcs[0] and crtcs[2]. A CRTC that two encoders can reach is
        // listed twice.
        for (int i = 0; i < resources.count_crtcs; ++i)
          if (encoder->possible_crtcs & (1u << i))
            output.possibleCrtcs.push_back(resources.crtcs[i]);
        drmModeFreeEncoder(encoder);
      }
    outputs.push_back(std::move(output));
    allModes.push_back(std::move(modes));
    drmModeFreeConnector(connector);
  }
  return outputs;
}

// Owns the device, its two buffers, the hold on the VT and the stop pipe, from open() to close().
// Each present() first answers a VT switch, then draws if the screen is ours, then waits out the
// frame while gathering keys, and returns those keys. Trouble on the way is not thrown or
// returned: it sets lost_ or ttyGone_, which the caller learns from endRequested().
class KmsPresenter final : public Presenter {
 public:
  ~KmsPresenter() override { close(); }

  bool open(const PresenterOptions& options, std::string& error) {
    // Asked before the device, which would otherwise be held for nothing.
    if (!isVirtualTerminal(STDIN_FILENO)) {
      error =
          "cannot show on the console: standard input is not a Linux console (a virtual terminal)";
      return false;
    }
    // On failure nothing is held yet, so there is no close() here; the later steps all need it.
    if (!openDevice(error)) return false;
    if (!makeBuffers(error)) {
      close();
      return false;
    }
    // The pipe is shared by the whole process, so only one presenter may be open at a time. It
    // must exist before the handler that writes to it is hooked up below.
    if (pipe2(stopWake, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = "cannot make a pipe: " + errorText(errno);
      close();
      return false;
    }
    installStopSignalHandlers();
    wakeOnStopSignal(wakeOnStop);
    if (!vt_.open(STDIN_FILENO, error)) {
      close();
      return false;
    }
    // The first use of the screen. Until this succeeds active_ stays false, so a close() on an
    // earlier failure leaves the CRTC as it is. Buffer 0 is still black here, and shown_ records
    // that it is the one on screen.
    if (drmModeSetCrtc(fd_, crtc_, buffers_[0].framebuffer, 0, 0, &connector_, 1, &mode_) != 0) {
      error = "cannot show on " + device_ + ": " + errorText(errno);
      close();
      return false;
    }
    shown_ = 0;
    active_ = true;
    const double refresh = refreshRate(screenMode_);
    // Asked only after the mode is set, because a CRTC that is switched off refuses the query.
    const bool vblank = hasVerticalBlank();
    pacing_ = choosePacing(options.framesPerSecond, vblank && flips_, refresh);
    // The clock paces whatever the blanks do not: every frame without them,
    // and the frames while another VT has the screen, at the mode's rate.
    const double modeRate = refresh > 0 ? refresh : 60.0;
    pacer_ = FramePacer(pacing_.byVerticalBlank ? modeRate : pacing_.framesPerSecond, modeRate);
    return true;
  }

  std::string present(const Picture& picture) override {
    // Before drawing, so that a release already asked for is granted rather than delayed by
    // another frame, and a screen just regained is drawn to at once.
    serviceVt();
    if (active_ && !lost_) show(picture);
    waitOutFrame();
    return decoder_.take();
  }

  bool endRequested() const override { return lost_ || ttyGone_ || recordedStopSignal() != 0; }

  // Undoes whatever part of open() was done, and may run twice: after a failed open() the
  // destructor calls it again, so everything released is reset to its empty value. The order
  // matters: the old picture goes back while we still hold the device, the buffers go once the
  // CRTC no longer shows them, and the descriptor they were made on is closed after them.
  void close() override {
    if (fd_ >= 0) {
      if (flipPending_) waitForFlip();
      // The console's own picture back on its CRTC, while we may still set it.
      if (active_ && saved_ && saved_->mode_valid)
        drmModeSetCrtc(fd_, saved_->crtc_id, saved_->buffer_id, saved_->x, saved_->y, &connector_,
                       1, &saved_->mode);
    }
    vt_.close();
    for (DumbBuffer& buffer : buffers_) {
      if (buffer.pixels) munmap(buffer.pixels, buffer.size);
      if (buffer.framebuffer) drmModeRmFB(fd_, buffer.framebuffer);
      if (buffer.handle) {
        drm_mode_destroy_dumb destroy{};
        destroy.handle = buffer.handle;
        drmIoctl(fd_, DRM_IOCTL_MODE_DESTROY_DUMB, &destroy);
      }
      buffer = {};
    }
    if (saved_) drmModeFreeCrtc(saved_);
    saved_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (stopWake[0] >= 0) {
      // Unhooked before the pipe is closed, or a late signal could write into a descriptor number
      // that has since been reused.
      wakeOnStopSignal(nullptr);
      ::close(stopWake[0]);
      ::close(stopWake[1]);
      stopWake[0] = stopWake[1] = -1;
    }
    active_ = false;
    // Told only after the VT has been closed, and cleared so that a second close() does not repeat
    // it.
    if (!lostReason_.empty()) reportFault(lostReason_);
    lostReason_.clear();
  }

 private:
  // The first DRM device with a connected screen that we may drive.
  bool openDevice(std::string& error) {
    std::string firstFailure;
    for (int card = 0; card < mostCards; ++card) {
      // Appended rather than "literal" + std::to_string: GCC 12 on 32-bit
      // targets warns falsely (-Wrestrict) about the latter.
      std::string path = "/dev/dri/card";
      path += std::to_string(card);
      std::string failure;
      if (tryDevice(path, failure)) return true;
      // The first reason found is kept: if card0 is held by another program and card1 has no
      // screen, the message speaks of card0. Numbers with no device give no reason and do not end
      // the search.
      if (firstFailure.empty() && !failure.empty()) firstFailure = failure;
    }
    error = firstFailure.empty() ? "cannot show on the console: no DRM device (/dev/dri/card0)"
                                 : "cannot show on the console: " + firstFailure;
    return false;
  }

  // False and why; an empty why when there is no such device.
  bool tryDevice(const std::string& path, std::string& failure) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (errno == EACCES || errno == EPERM)
        failure = "cannot open " + path + ": " + errorText(errno) +
                  " (the user needs to be in the video group)";
      else if (errno != ENOENT) failure = "cannot open " + path + ": " + errorText(errno);
      return false;
    }
    // Every refusal after the open goes through here, so the descriptor is closed each time. The
    // callers build `why` beforehand, while errno still holds the error of the call that failed.
    const auto give = [&](std::string why) {
      failure = path + " " + why;
      ::close(fd);
      return false;
    };
    std::uint64_t dumb = 0;
    if (drmGetCap(fd, DRM_CAP_DUMB_BUFFER, &dumb) != 0 || dumb == 0)
      return give("has no screen to draw on (no dumb buffers)");
    // The first to open a device is its master; another program that holds
    // it (a desktop, another chart) keeps it.
    if (!drmIsMaster(fd) && drmSetMaster(fd) != 0)
      return give("is held by another program (a desktop or another chart): " + errorText(errno));
    drmModeRes* resources = drmModeGetResources(fd);
    if (!resources) return give("has no screens (" + errorText(errno) + ")");
    std::vector<std::vector<drmModeModeInfo>> modes;
    const std::vector<ScreenOutput> outputs = readOutputs(fd, *resources, modes);
    drmModeFreeResources(resources);
    const std::optional<ScreenChoice> choice = chooseScreen(outputs);
    if (!choice) return give("has no connected screen");
    // The members are set only now that nothing can refuse the device any more, so a card that was
    // turned down leaves nothing behind for the next one.
    fd_ = fd;
    device_ = path;
    connector_ = outputs[choice->output].id;
    crtc_ = choice->crtc;
    screenMode_ = outputs[choice->output].modes[choice->mode];
    mode_ = modes[choice->output][choice->mode];
    // May be null if the CRTC cannot be read; close() then has no picture to put back.
    saved_ = drmModeGetCrtc(fd_, crtc_);
    return true;
  }

  bool makeBuffers(std::string& error) {
    const int width = mode_.hdisplay, height = mode_.vdisplay;
    // Each handle goes into buffers_ as soon as it exists, because on failure this just returns
    // false and leaves the release to close().
    for (int i = 0; i < 2; ++i) {
      DumbBuffer& buffer = buffers_[std::size_t(i)];
      drm_mode_create_dumb create{};
      create.width = std::uint32_t(width);
      create.height = std::uint32_t(height);
      create.bpp = 32;
      if (drmIoctl(fd_, DRM_IOCTL_MODE_CREATE_DUMB, &create) != 0) {
        error = "cannot make a buffer on " + device_ + ": " + errorText(errno);
        return false;
      }
      buffer.handle = create.handle;
      // The driver picks the pitch and may pad the rows, so it can be more than width * 4.
      buffer.pitch = create.pitch;
      buffer.size = create.size;
      // Depth 24 in 32 bits: the top byte of each pixel carries no colour.
      if (drmModeAddFB(fd_, std::uint32_t(width), std::uint32_t(height), 24, 32, buffer.pitch,
                       buffer.handle, &buffer.framebuffer) != 0) {
        error = "cannot make a framebuffer on " + device_ + ": " + errorText(errno);
        return false;
      }
      // This only yields an offset that stands for the buffer; the mmap below on the same
      // descriptor does the mapping.
      drm_mode_map_dumb map{};
      map.handle = buffer.handle;
      if (drmIoctl(fd_, DRM_IOCTL_MODE_MAP_DUMB, &map) != 0) {
        error = "cannot map a buffer of " + device_ + ": " + errorText(errno);
        return false;
      }
      void* pixels =
          mmap(nullptr, buffer.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, off_t(map.offset));
      if (pixels == MAP_FAILED) {
        error = "cannot map a buffer of " + device_ + ": " + errorText(errno);
        return false;
      }
      buffer.pixels = static_cast<std::uint8_t*>(pixels);
      // Black bars: the buffer is cleared once, then only the picture written.
      std::memset(buffer.pixels, 0, buffer.size);
    }
    box_ = letterboxRect(width, height);
    // Checked once for both buffers, so that show() can count on the picture's box lying within
    // them.
    for (const DumbBuffer& buffer : buffers_)
      if (!areaOf(surfaceOf(buffer), box_)) {
        error = device_ + "'s buffers are smaller than its mode";
        return false;
      }
    PackedPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | paletteRgb[i];
    scaler_.configure(box_.width, box_.height, palette);
    shadow_.assign(std::size_t(box_.width) * std::size_t(box_.height), 0);
    // Sized to the box, not the mode: damage is counted in the pixels of shadow_, whose origin is
    // the box's corner. Both buffers start out lacking everything.
    damage_ = BufferDamage(2, box_.width, box_.height);
    return true;
  }

  PixelSurface surfaceOf(const DumbBuffer& buffer) const {
    return {buffer.pixels, mode_.hdisplay, mode_.vdisplay, int(buffer.pitch), 4};
  }
  PixelSurface shadowSurface() {
    return {reinterpret_cast<std::uint8_t*>(shadow_.data()), box_.width, box_.height,
            box_.width * 4, 4};
  }

  // Whether the CRTC has vertical blanks to wait for (a virtual device's
  // flips may complete at once, with none).
  bool hasVerticalBlank() const {
    drmVBlank query{};
    query.request.type = drmVBlankSeqType(DRM_VBLANK_RELATIVE | pipeBits());
    // Zero blanks from now: the call returns at once with the current count, so this tests for
    // support without waiting.
    query.request.sequence = 0;
    return drmWaitVBlank(fd_, &query) == 0;
  }

  // The vblank request names a CRTC by its place in the device's list, not by its id. Place 0
  // needs no bits, place 1 has a flag of its own, and later ones are shifted into a field: place 2
  // gives 2 << 1 = 4. If the list cannot be read, place 0 is assumed.
  unsigned pipeBits() const {
    drmModeRes* resources = drmModeGetResources(fd_);
    int pipe = 0;
    if (resources) {
      for (int i = 0; i < resources->count_crtcs; ++i)
        if (resources->crtcs[i] == crtc_) pipe = i;
      drmModeFreeResources(resources);
    }
    if (pipe == 0) return 0;
    if (pipe == 1) return DRM_VBLANK_SECONDARY;
    return (unsigned(pipe) << DRM_VBLANK_HIGH_CRTC_SHIFT) & DRM_VBLANK_HIGH_CRTC_MASK;
  }

  // Scales the picture into shadow_, brings one buffer up to date from it and puts that buffer on
  // screen. When flipping, the buffer written is the one not shown: with shown_ at 0 it is buffer
  // 1, and once onFlip() has set shown_ to 1 the next frame goes to buffer 0.
  void show(const Picture& picture) {
    // The kernel refuses a flip while another is pending, and until it completes the buffer to be
    // drawn next may still be on screen.
    if (flipPending_) waitForFlip();
    if (lost_) return;
    damage_.drawn(scaler_.draw(picture, shadowSurface()));
    const int target = flips_ ? 1 - shown_ : shown_;
    const DumbBuffer& buffer = buffers_[std::size_t(target)];
    const std::vector<PixelRect> areas = damage_.take(target);
    const std::optional<PixelSurface> box = areaOf(surfaceOf(buffer), box_);
    if (!box) return;
    copyAreas(shadowSurface(), *box, areas);
    if (flips_) {
      // Success only means that the flip is queued. Its completion comes as an event on fd_, which
      // readDeviceEvents() turns into a call of onFlip() with the `this` given here.
      if (drmModePageFlip(fd_, crtc_, buffer.framebuffer, DRM_MODE_PAGE_FLIP_EVENT, this) == 0) {
        flipPending_ = true;
        flipAsked_ = Clock::now();
        flipTarget_ = target;
        return;
      }
      if (errno == ENODEV) return deviceLost("the device is gone");
      // A driver that cannot flip shows one buffer, updated in place.
      flips_ = false;
      damage_.invalidate();
      if (drmModeSetCrtc(fd_, crtc_, buffer.framebuffer, 0, 0, &connector_, 1, &mode_) != 0)
        return deviceLost(errorText(errno));
      // The frame is already in this buffer, so setting the mode on it shows the frame. From here
      // on target equals shown_, and flips_ is not set again.
      shown_ = target;
      pacing_.byVerticalBlank = false;
      return;
    }
    // Some devices show a changed buffer only once told where it changed.
    std::vector<drmModeClip> clips;
    // Clips are in the buffer's pixels with exclusive far corners, hence the shift by the box.
    // With the box at (0, 100), the area {10, 20, 30, 5} becomes the clip from (10, 120) to (40,
    // 125).
    for (const PixelRect& a : areas)
      clips.push_back({std::uint16_t(box_.x + a.x), std::uint16_t(box_.y + a.y),
                       std::uint16_t(box_.x + a.x + a.width),
                       std::uint16_t(box_.y + a.y + a.height)});
    if (!clips.empty())
      drmModeDirtyFB(fd_, buffer.framebuffer, clips.data(), std::uint32_t(clips.size()));
  }

  // Later failures tend to follow from the first, so only the first reason is kept for close() to
  // report. lost_ is not cleared again: it stops the drawing and the waits and makes
  // endRequested() true.
  void deviceLost(const std::string& why) {
    lost_ = true;
    if (lostReason_.empty()) lostReason_ = "lost the console's screen " + device_ + ": " + why;
  }

  // Only here does shown_ move to the other buffer when flipping, so it keeps naming the old one
  // while a flip is pending.
  static void onFlip(int, unsigned, unsigned, unsigned, void* data) {
    auto* self = static_cast<KmsPresenter*>(data);
    self->flipPending_ = false;
    self->shown_ = self->flipTarget_;
  }

  void readDeviceEvents() {
    drmEventContext context{};
    // Version 2 has libdrm call page_flip_handler, whose signature onFlip() has; the variant that
    // is also given the CRTC needs version 3.
    context.version = 2;
    context.page_flip_handler = onFlip;
    if (drmHandleEvent(fd_, &context) != 0 && errno == ENODEV) deviceLost("the device is gone");
  }

  // Blocks until onFlip() has cleared flipPending_, the device is lost or longestFlip has passed.
  // It reads no keys, so it serves only where the next step cannot go on with a flip pending:
  // drawing, releasing the VT and closing.
  void waitForFlip() {
    while (flipPending_ && !lost_) {
      if (Clock::now() - flipAsked_ > longestFlip) {
        // Shown or not, the flip is given up on; the clock paces from here.
        flipPending_ = false;
        pacing_.byVerticalBlank = false;
        return;
      }
      pollfd device{fd_, POLLIN, 0};
      // A timeout or an interrupting signal just leads round the loop again, where the time limit
      // is checked.
      if (poll(&device, 1, int(waitSlice.count())) > 0) {
        if (device.revents & (POLLERR | POLLHUP | POLLNVAL))
          return deviceLost("the device is gone");
        readDeviceEvents();
      }
    }
  }

  // A switch to another VT gives the screen up; coming back takes it again
  // and shows our buffer.
  void serviceVt() {
    switch (vt_.takeRequest()) {
      case VtTenant::Request::none: return;
      case VtTenant::Request::release:
        // The order counts: the flip is finished while we are still master, mastership is dropped,
        // and only then may the switch go ahead, so that the next holder of the screen finds the
        // device free.
        if (flipPending_) waitForFlip();
        drmDropMaster(fd_);
        active_ = false;
        vt_.allowRelease();
        return;
      case VtTenant::Request::acquire:
        vt_.acknowledgeAcquire();
        if (drmSetMaster(fd_) != 0) {
          deviceLost("cannot take it back from whoever holds it (" + errorText(errno) + ")");
          return;
        }
        // Whoever had the screen may have set another mode or buffer, so both are set anew.
        // active_ turns true only after that; if either step fails it stays false, and close()
        // does not touch the CRTC.
        if (drmModeSetCrtc(fd_, crtc_, buffers_[std::size_t(shown_)].framebuffer, 0, 0, &connector_,
                           1, &mode_) != 0) {
          deviceLost(errorText(errno));
          return;
        }
        active_ = true;
        pacer_.restart();
        return;
    }
  }

  void readKeys(Clock::time_point now) {
    char bytes[256];
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    // At most 256 bytes a call; any more keep the descriptor readable, and the next poll returns
    // at once for them.
    if (got > 0) decoder_.feed(std::string_view(bytes, std::size_t(got)), now);
    else if (got == 0 || (errno != EINTR && errno != EAGAIN)) ttyGone_ = true;
  }

  // Until the frame's time is up (its flip completed, where the vertical
  // blank paces), reading keys, the device's events and VT switches.
  void waitOutFrame() {
    // Settled once for the whole wait. A VT released meanwhile still ends it, since serviceVt()
    // sees the pending flip through first and so clears flipPending_.
    const bool byFlip = active_ && pacing_.byVerticalBlank && flipPending_;
    const Clock::time_point deadline = byFlip ? Clock::now() : pacer_.nextDeadline(Clock::now());
    const int stops = stopSignalCount();
    for (;;) {
      const Clock::time_point now = Clock::now();
      decoder_.expire(now);
      // Escape ends the chart now, however long the frame was to last.
      if (lost_ || ttyGone_ || stopSignalCount() != stops || recordedStopSignal() != 0 ||
          decoder_.escapeIsNext())
        return;
      if (byFlip ? !flipPending_ : now >= deadline) return;
      // The same limit as in waitForFlip(), needed here too because this loop does its own
      // polling.
      if (byFlip && now - flipAsked_ > longestFlip) {
        flipPending_ = false;
        pacing_.byVerticalBlank = false;
        pacer_ = FramePacer(0, refreshRate(screenMode_) > 0 ? refreshRate(screenMode_) : 60.0);
        return;
      }
      // The wait ends at the earliest of the slice, the frame's deadline and the time at which the
      // key decoder must settle an unfinished sequence by expire().
      Clock::time_point until = byFlip ? now + waitSlice : std::min(deadline, now + waitSlice);
      if (const auto keyDeadline = decoder_.deadline()) until = std::min(until, *keyDeadline);
      // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and the loop would
      // spin until the deadline. The price is waking up to 1 ms late.
      const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(until - now);
      std::array<pollfd, 4> fds{{{STDIN_FILENO, POLLIN, 0},
                                 {fd_, POLLIN, 0},
                                 {vt_.wakeFd(), POLLIN, 0},
                                 {stopWake[0], POLLIN, 0}}};
      // Clamped at zero because a key deadline may already have passed, and a negative timeout
      // would make poll wait without end.
      const int ready = poll(fds.data(), fds.size(), int(std::max<long long>(0, timeout.count())));
      if (ready <= 0) continue;
      const Clock::time_point read = Clock::now();
      // Input is tested before hang-up, so that keys typed just before the terminal went away are
      // still read. For the device below it is the other way round: an error outweighs any events
      // left.
      if (fds[0].revents & POLLIN) readKeys(read);
      else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) ttyGone_ = true;
      if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) deviceLost("the device is gone");
      else if (fds[1].revents & POLLIN) readDeviceEvents();
      // Answered within the wait, so a VT switch need not last until the next present().
      if (fds[2].revents & POLLIN) serviceVt();
      if (fds[3].revents & POLLIN) {
        char drain[16];
        // Emptied until the non-blocking read fails, or the bytes left would make every later poll
        // return at once. `::read` because `read` here is the time point above.
        while (::read(stopWake[0], drain, sizeof drain) > 0) {
        }
      }
    }
  }

  int fd_ = -1;
  std::string device_;
  std::uint32_t connector_ = 0;
  std::uint32_t crtc_ = 0;
  drmModeModeInfo mode_{};
  ScreenMode screenMode_;
  // Owned: allocated by libdrm and freed in close().
  drmModeCrtc* saved_ = nullptr;
  std::array<DumbBuffer, 2> buffers_{};
  int shown_ = 0;
  int flipTarget_ = 0;
  bool flips_ = true;
  bool flipPending_ = false;
  // Meaningful only while flipPending_ is set.
  Clock::time_point flipAsked_{};
  PixelRect box_;
  WindowScaler scaler_;
  // The scaled picture, box_.width * box_.height pixels with no padding between rows. It must keep
  // its contents from frame to frame, since only the changed spans are redrawn and a buffer may be
  // owed older ones.
  std::vector<std::uint32_t> shadow_;
  // A placeholder until makeBuffers() knows the size of the box.
  BufferDamage damage_{2, 1, 1};
  ConsolePacing pacing_;
  FramePacer pacer_{0, 60};
  VtTenant vt_;
  KeyDecoder decoder_;
  // True while we are master and the CRTC shows our buffer; false before open() is done and while
  // another VT has the screen.
  bool active_ = false;
  bool lost_ = false;
  // Ends the run like lost_, but leaves no reason for close() to report.
  bool ttyGone_ = false;
  std::string lostReason_;
};

}  // namespace

// An empty DISPLAY or WAYLAND_DISPLAY does not count as a desktop, as variable() treats it as
// unset.
bool consoleWithoutDesktop() {
  return !variable("DISPLAY") && !variable("WAYLAND_DISPLAY") && isVirtualTerminal(STDIN_FILENO);
}

// On failure the result is null and `error` says why; the screen and VT have by then been given
// back by close().
std::unique_ptr<Presenter> openKmsPresenter(const PresenterOptions& options, std::string& error) {
  auto presenter = std::make_unique<KmsPresenter>();
  if (!presenter->open(options, error)) return nullptr;
  return presenter;
}

}  // namespace pelmorin
