#include "SwVideoSurface.h"
#include "MpvLibrary.h"

#include <QMetaObject>
#include <QPainter>
#include <cstdlib>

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
        const bool redraw = m_redraw && m_hasFrame;
        m_updatePending = m_redraw = false;
        const bool active = m_active;
        const quint64 generation = m_generation;
        const QSize size = m_size;
        lock.unlock();

        // Always asked, so that the engine knows the update was seen.
        const uint64_t flags = Mpv()->render_context_update(m_render);
        bool rendered = false;
        if (active && !size.isEmpty() && ((flags & MPV_RENDER_UPDATE_FRAME) || redraw) && m_back.resize(size)) {
            int surfaceSize[2] = {size.width(), size.height()};
            size_t stride = size_t(m_back.image.bytesPerLine());
            // QImage::Format_RGB32 is B, G, R, X in memory on little-endian machines.
            char format[] = "bgr0";
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
                {MPV_RENDER_PARAM_SW_FORMAT, format},
                {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                {MPV_RENDER_PARAM_SW_POINTER, m_back.pixels.get()},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            rendered = Mpv()->render_context_render(m_render, params) >= 0;
        }

        lock.lock();
        // A frame of media that was stopped (or replaced) meanwhile is not shown.
        if (rendered && m_generation == generation) {
            std::swap(m_front, m_back);
            m_hasFrame = true;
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

void SwVideoSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    {
        std::lock_guard lock(m_mutex);
        m_size = (QSizeF(size()) * devicePixelRatio()).toSize();
    }
    wake(true);
}

void SwVideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    std::lock_guard lock(m_mutex);
    // Until the frame of a new size is there, the last one is stretched.
    if (m_active && m_hasFrame && !m_front.image.isNull())
        painter.drawImage(rect(), m_front.image);
    else
        painter.fillRect(rect(), Qt::black);
}
