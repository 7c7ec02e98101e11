#include "GlVideoSurface.h"
#include "MpvLibrary.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>
#include <mpv/render_gl.h>
#include <qguiapplication_platform.h>

namespace {
void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

// The window system's display, which the engine's hardware decoders need to
// hand their frames to OpenGL without a copy through memory (VA-API, VDPAU).
// Without it the engine decodes on the CPU. Qt's connection lives as long
// as the application, longer than any render context.
mpv_render_param displayParam()
{
#if QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return {MPV_RENDER_PARAM_X11_DISPLAY, x11->display()};
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && defined(QT_FEATURE_wayland)
#if QT_CONFIG(wayland)
    if (auto *wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>())
        return {MPV_RENDER_PARAM_WL_DISPLAY, wayland->display()};
#endif
#endif
    return {MPV_RENDER_PARAM_INVALID, nullptr};
}
} // namespace

GlVideoSurface::GlVideoSurface(mpv_handle *mpv, QWidget *parent) : QOpenGLWidget(parent), m_mpv(mpv)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

GlVideoSurface::~GlVideoSurface()
{
    release();
    // The base class destroys the context after this object is gone: the
    // connection made in initializeGL must not call into it then.
    if (QOpenGLContext *gl = context())
        disconnect(gl, nullptr, this, nullptr);
}

void GlVideoSurface::initializeGL()
{
    if (!m_mpv || m_render)
        return;
    // A new context each time Qt (re)creates ours: free the engine's render
    // context with it, while it is still current.
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { freeRenderContext(); }, Qt::DirectConnection);

    mpv_opengl_init_params glInit{&procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        displayParam(),
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (Mpv()->render_context_create(&m_render, m_mpv, params) < 0) {
        m_render = nullptr;
        return;
    }
    Mpv()->render_context_set_update_callback(m_render, &GlVideoSurface::requestUpdate, this);
    if (onReady)
        onReady();
}

void GlVideoSurface::paintGL()
{
    QOpenGLFunctions *gl = context()->functions();
    if (!m_render || !m_active) {
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatio();
    mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
    int flipY = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    Mpv()->render_context_render(m_render, params);
}

void GlVideoSurface::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void GlVideoSurface::requestUpdate(void *ctx)
{
    // Engine thread: queue one update at a time onto the GUI thread. The
    // render context (and with it this callback) is freed before the widget.
    auto *self = static_cast<GlVideoSurface *>(ctx);
    if (self->m_updateQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        self, [self] { self->onEngineUpdate(); }, Qt::QueuedConnection);
}

void GlVideoSurface::onEngineUpdate()
{
    m_updateQueued.store(false);
    if (!m_render)
        return;
    makeCurrent();
    const uint64_t flags = Mpv()->render_context_update(m_render);
    if (flags & MPV_RENDER_UPDATE_FRAME) {
        QWindow *shown = window()->windowHandle();
        if (shown && shown->isExposed()) {
            update();
        } else {
            // Nothing paints while the window is hidden or minimised; take
            // the frame anyway, the engine would wait for it on each frame.
            paintGL();
        }
    }
    doneCurrent();
}

void GlVideoSurface::freeRenderContext()
{
    if (!m_render)
        return;
    makeCurrent();
    Mpv()->render_context_free(m_render);
    m_render = nullptr;
    doneCurrent();
}

void GlVideoSurface::release()
{
    freeRenderContext();
    m_mpv = nullptr;
    m_active = false;
}
