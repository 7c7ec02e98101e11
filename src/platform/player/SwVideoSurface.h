// The software video surface: the engine converts and scales each frame on
// the CPU into an image of the widget's size, which the widget paints.
//
// Frames are rendered on a thread of the surface's own, so that neither the
// conversion (several ms a frame at 1280×720) keeps the window's thread busy
// nor a busy window's thread makes the engine drop frames. The render thread
// calls nothing of the engine but the render functions of its context, as
// the render API requires; the window's thread only swaps finished images.
//
// On an X server that offers shared memory (XShmOutput) the widget is a
// native window Qt does not paint, and the render thread puts each frame
// straight into it: no copy into the window's backing store. Elsewhere, or
// when the server cannot attach the memory, the widget paints the image.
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

class XShmOutput;

class SwVideoSurface : public QWidget, public VideoSurface {
    Q_OBJECT
public:
    SwVideoSurface(mpv_handle *mpv, QWidget *parent);
    ~SwVideoSurface() override;

    QWidget *widget() override { return this; }
    bool isReady() const override { return m_render != nullptr; }
    void setActive(bool active) override;
    void release() override;

    // Frames go to the X server through shared memory (decided when made).
    bool usesSharedMemory() const { return m_output != nullptr; }
    // Surfaces made from now on paint the image even where shared memory
    // would do; for tests of that path.
    static void setSharedMemoryAllowed(bool allowed);

    QPaintEngine *paintEngine() const override;

protected:
    bool event(QEvent *event) override;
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
    void followWindow(); // window's thread
    // Render thread: the engine's frame into the segment or m_back.
    bool renderFrame(QSize size);

    mpv_render_context *m_render = nullptr;
    std::unique_ptr<XShmOutput> m_output; // used by the render thread only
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
    quint32 m_window = 0;     // the native window, for the shared-memory output

    std::atomic<bool> m_paintQueued{false};
};
