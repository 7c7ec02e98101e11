// The OpenGL video surface: the engine renders into this widget's
// framebuffer. The render context lives with the widget's GL context: when
// Qt drops that context (a move to another top-level window without
// Qt::AA_ShareOpenGLContexts) the render context is freed and made anew in
// the next initializeGL, and onReady tells the owner.
#pragma once

#include "VideoSurface.h"

#include <QOpenGLWidget>
#include <atomic>
#include <mpv/render.h>

class GlVideoSurface : public QOpenGLWidget, public VideoSurface {
    Q_OBJECT
public:
    GlVideoSurface(mpv_handle *mpv, QWidget *parent);
    ~GlVideoSurface() override;

    QWidget *widget() override { return this; }
    bool isReady() const override { return m_render != nullptr; }
    void setActive(bool active) override;
    void release() override;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    static void requestUpdate(void *ctx);
    void onEngineUpdate();
    void freeRenderContext();

    mpv_handle *m_mpv;
    mpv_render_context *m_render = nullptr;
    bool m_active = false;
    std::atomic<bool> m_updateQueued{false};
};
