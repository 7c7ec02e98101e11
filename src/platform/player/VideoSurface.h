// Where the engine's pictures go: a child widget of the player drawn
// through libmpv's render API (vo=libmpv).
//
// Two kinds: an OpenGL widget (MPV_RENDER_API_TYPE_OPENGL), for machines
// with a hardware OpenGL driver, and a plain widget showing what the engine
// renders on the CPU (MPV_RENDER_API_TYPE_SW), which is cheaper where OpenGL
// itself runs on the CPU (Mesa's llvmpipe/softpipe): put straight into a
// window of its own through X shared memory, or painted as a QImage. Platforms
// without a window system (offscreen) get no surface and play with vo=null.
#pragma once

#include <QString>
#include <functional>
#include <mpv/client.h>

class QWidget;

enum class VideoSurfaceKind { None, OpenGL, Software };

class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    virtual QWidget *widget() = 0;
    // A render context exists: media loaded now gets its video shown.
    virtual bool isReady() const = 0;
    // Inactive surfaces paint black (nothing loaded, stopped, ended).
    virtual void setActive(bool active) = 0;
    // Frees the render context for good; must run before the core goes.
    virtual void release() = 0;

    // Called whenever a render context has been created (again).
    std::function<void()> onReady;
};

// The kind for this process: none on platforms other than xcb and wayland;
// otherwise software where the OpenGL renderer is a CPU rasteriser (or no
// OpenGL context can be made) or where Qt::AA_ShareOpenGLContexts is not set
// (full screen moves the surface to another window), OpenGL elsewhere.
VideoSurfaceKind chooseVideoSurfaceKind();
// The GL_RENDERER text of a throw-away context ("" when none can be made).
QString probeOpenGLRenderer();

VideoSurface *createVideoSurface(VideoSurfaceKind kind, mpv_handle *mpv, QWidget *parent);
