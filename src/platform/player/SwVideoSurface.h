// The software video surface: the engine converts and scales each frame on
// the CPU into an image of the widget's size, which the widget paints.
//
// Frames are rendered on a thread of the surface's own, so that neither the
// conversion (several ms a frame at 1280×720) keeps the window's thread busy
// nor a busy window's thread makes the engine drop frames. The render thread
// calls nothing of the engine but the render functions of its context, as
// the render API requires; the window's thread only swaps finished images.
#pragma once

#include "VideoSurface.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mpv/render.h>
#include <mutex>
#include <thread>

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
    // 64-byte aligned pixels with a 64-byte multiple stride, as the engine's
    // fast paths want; the image only wraps them.
    struct Frame {
        std::unique_ptr<uchar, void (*)(void *)> pixels{nullptr, &std::free};
        QImage image;
        bool resize(QSize size);
    };

    static void requestUpdate(void *ctx); // engine thread
    void renderLoop();                    // render thread
    void wake(bool redraw);

    mpv_render_context *m_render = nullptr;
    std::thread m_thread;

    std::mutex m_mutex; // guards everything below
    std::condition_variable m_wakeUp;
    bool m_stop = false;
    bool m_updatePending = false; // the engine has something new
    bool m_redraw = false;        // the size changed: draw the current frame again
    bool m_active = false;
    bool m_hasFrame = false;  // m_front holds a frame of the current media
    quint64 m_generation = 0; // counts changes of m_active
    QSize m_size;             // in device pixels
    Frame m_front;            // painted by the window's thread
    Frame m_back;             // rendered into by the render thread

    std::atomic<bool> m_paintQueued{false};
};
