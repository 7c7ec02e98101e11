// The software video surface: the engine converts and scales each frame on
// the CPU into an image of the widget's size, which the widget paints.
#pragma once

#include "VideoSurface.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mpv/render.h>

class SwVideoSurface : public QWidget, public VideoSurface {
    Q_OBJECT
public:
    SwVideoSurface(mpv_handle *mpv, QWidget *parent);
    ~SwVideoSurface() override;

    QWidget *widget() override { return this; }
    bool isReady() const override { return m_render != nullptr; }
    void setActive(bool active) override;
    void release() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static void requestUpdate(void *ctx);
    void renderFrame(bool force);

    mpv_render_context *m_render = nullptr;
    bool m_active = false;
    bool m_hasFrame = false;
    std::atomic<bool> m_updateQueued{false};
    // 64-byte aligned pixels with a 64-byte multiple stride, as the engine's
    // fast paths want; the image only wraps them.
    std::unique_ptr<uchar, void (*)(void *)> m_pixels{nullptr, &std::free};
    QImage m_image;
};
