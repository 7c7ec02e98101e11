#include "SwVideoSurface.h"
#include "MpvLibrary.h"
#include "XShmOutput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <cstdlib>

namespace {
std::atomic<bool> sharedMemoryAllowed{true};
}

void SwVideoSurface::setSharedMemoryAllowed(bool allowed)
{
    sharedMemoryAllowed.store(allowed);
}

bool SwVideoSurface::Frame::resize(QSize size)
{
    if (image.size() == size)
        return true;
    const size_t stride = (size_t(size.width()) * 4 + 63) / 64 * 64;
    image = QImage();
    pixels.reset(static_cast<uchar *>(std::aligned_alloc(64, stride * size_t(size.height()))));
    if (!pixels)
        return false;
    image = QImage(pixels.get(), size.width(), size.height(), qsizetype(stride), QImage::Format_RGB32);
    return true;
}

SwVideoSurface::SwVideoSurface(mpv_handle *mpv, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (sharedMemoryAllowed.load() && QGuiApplication::platformName() == QLatin1String("xcb")
        && XShmOutput::available()) {
        auto output = std::make_unique<XShmOutput>();
        if (output->isValid()) {
            m_output = std::move(output);
            // A window of its own, which Qt neither paints nor clears. Only
            // this one: siblings of native widgets would otherwise become
            // native too, and every control of the window with them.
            QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
            setAttribute(Qt::WA_NativeWindow);
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
        }
    }
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (Mpv()->render_context_create(&m_render, mpv, params) < 0) {
        m_render = nullptr;
        return;
    }
    m_thread = std::thread([this] { renderLoop(); });
    Mpv()->render_context_set_update_callback(m_render, &SwVideoSurface::requestUpdate, this);
}

SwVideoSurface::~SwVideoSurface()
{
    release();
    m_output.reset();
}

void SwVideoSurface::release()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wakeUp.notify_one();
        m_thread.join();
    }
    if (m_render) {
        Mpv()->render_context_free(m_render);
        m_render = nullptr;
    }
    std::lock_guard lock(m_mutex);
    m_active = false;
    // The widget may stay: black, as when Qt painted the image. The output
    // is this thread's from now on.
    if (m_output)
        m_output->fillBlack(m_window, m_size);
}

void SwVideoSurface::setActive(bool active)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_active == active)
            return;
        m_active = active;
        m_hasFrame = false;
        ++m_generation;
    }
    if (m_output)
        wake(true); // black at once, or until the first frame
    else
        update();
}

void SwVideoSurface::requestUpdate(void *ctx)
{
    static_cast<SwVideoSurface *>(ctx)->wake(false);
}

void SwVideoSurface::wake(bool redraw)
{
    {
        std::lock_guard lock(m_mutex);
        (redraw ? m_redraw : m_updatePending) = true;
    }
    m_wakeUp.notify_one();
}

void SwVideoSurface::renderLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wakeUp.wait(lock, [this] { return m_stop || m_updatePending || m_redraw; });
        if (m_stop)
            return;
        const bool redrawAsked = m_redraw;
        const bool redraw = m_redraw && m_hasFrame;
        m_updatePending = m_redraw = false;
        const bool active = m_active;
        const quint64 generation = m_generation;
        const QSize size = m_size;
        lock.unlock();

        // Always asked, so that the engine knows the update was seen.
        const uint64_t flags = Mpv()->render_context_update(m_render);
        const bool rendered
            = active && !size.isEmpty() && ((flags & MPV_RENDER_UPDATE_FRAME) || redraw) && renderFrame(size);

        lock.lock();
        // A frame of media that was stopped (or replaced) meanwhile is not shown.
        const bool current = rendered && m_generation == generation;
        if (current)
            m_hasFrame = true;
        if (m_output) {
            const quint32 window = m_window;
            const bool black = redrawAsked && !m_hasFrame;
            lock.unlock();
            // The X connection is this thread's: the server is not waited for under the lock.
            if (current)
                m_output->put(window, size);
            else if (black)
                m_output->fillBlack(window, size);
            lock.lock();
        } else if (current) {
            std::swap(m_front, m_back);
            if (!m_paintQueued.exchange(true)) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_paintQueued.store(false);
                        update();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
}

bool SwVideoSurface::renderFrame(QSize size)
{
    unsigned char *pixels = nullptr;
    size_t stride = 0;
    if (m_output) {
        pixels = m_output->nextBuffer(size, &stride);
    } else if (m_back.resize(size)) {
        pixels = m_back.pixels.get();
        stride = size_t(m_back.image.bytesPerLine());
    }
    if (!pixels)
        return false;
    int surfaceSize[2] = {size.width(), size.height()};
    // B, G, R, X in memory: QImage::Format_RGB32, and the X server's 24-bit
    // TrueColor pixels, on little-endian machines.
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return Mpv()->render_context_render(m_render, params) >= 0;
}

void SwVideoSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    {
        std::lock_guard lock(m_mutex);
        m_size = (QSizeF(size()) * devicePixelRatio()).toSize();
    }
    wake(true);
}

bool SwVideoSurface::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::ParentChange:
    case QEvent::Show:
        // Full screen moves the widget to another window; its native window
        // may be made anew then.
        if (m_output)
            followWindow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void SwVideoSurface::followWindow()
{
    {
        std::lock_guard lock(m_mutex);
        m_window = quint32(internalWinId());
    }
    wake(true);
}

QPaintEngine *SwVideoSurface::paintEngine() const
{
    return m_output ? nullptr : QWidget::paintEngine();
}

void SwVideoSurface::paintEvent(QPaintEvent *)
{
    if (m_output) {
        // Exposed: the last frame again (or black), from the render thread.
        if (m_thread.joinable())
            wake(true);
        else
            m_output->fillBlack(m_window, m_size);
        return;
    }
    QPainter painter(this);
    std::lock_guard lock(m_mutex);
    // Until the frame of a new size is there, the last one is stretched.
    if (m_active && m_hasFrame && !m_front.image.isNull())
        painter.drawImage(rect(), m_front.image);
    else
        painter.fillRect(rect(), Qt::black);
}
