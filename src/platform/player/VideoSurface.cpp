#include "VideoSurface.h"

#include "GlVideoSurface.h"
#include "SwVideoSurface.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

QString probeOpenGLRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *text = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = text ? QString::fromLatin1(text) : QString();
    context.doneCurrent();
    return renderer;
}

VideoSurfaceKind chooseVideoSurfaceKind()
{
    static const VideoSurfaceKind kind = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
            return VideoSurfaceKind::None;
        // Without shared contexts Qt drops an OpenGL widget's context when it
        // moves to the full-screen window, and the engine's video with it.
        // Contexts are shared only where a GPU render node exists, so this
        // also spares machines without one a software GL context (100+ ms
        // on the first open) just to learn that GL would be slow there.
        if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
            return VideoSurfaceKind::Software;
        const QString renderer = probeOpenGLRenderer().toLower();
        if (renderer.isEmpty() || renderer.contains(QLatin1String("llvmpipe"))
            || renderer.contains(QLatin1String("softpipe")) || renderer.contains(QLatin1String("swrast"))
            || renderer.contains(QLatin1String("software")))
            return VideoSurfaceKind::Software;
        return VideoSurfaceKind::OpenGL;
    }();
    return kind;
}

VideoSurface *createVideoSurface(VideoSurfaceKind kind, mpv_handle *mpv, QWidget *parent)
{
    switch (kind) {
    case VideoSurfaceKind::OpenGL:
        return new GlVideoSurface(mpv, parent);
    case VideoSurfaceKind::Software:
        return new SwVideoSurface(mpv, parent);
    case VideoSurfaceKind::None:
        break;
    }
    return nullptr;
}
