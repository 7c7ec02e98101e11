#include "SwVideoSurface.h"
#include "MpvLibrary.h"

#include <QMetaObject>
#include <QPainter>
#include <cstdlib>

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
    Mpv()->render_context_set_update_callback(m_render, &SwVideoSurface::requestUpdate, this);
}

SwVideoSurface::~SwVideoSurface()
{
    release();
}

void SwVideoSurface::release()
{
    if (m_render) {
        Mpv()->render_context_free(m_render);
        m_render = nullptr;
    }
    m_active = false;
}

void SwVideoSurface::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    m_hasFrame = false;
    update();
}

void SwVideoSurface::requestUpdate(void *ctx)
{
    auto *self = static_cast<SwVideoSurface *>(ctx);
    if (self->m_updateQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(self, [self] {
        self->m_updateQueued.store(false);
        self->renderFrame(false);
    }, Qt::QueuedConnection);
}

void SwVideoSurface::renderFrame(bool force)
{
    if (!m_render)
        return;
    const uint64_t flags = Mpv()->render_context_update(m_render);
    if (!m_active || (!force && !(flags & MPV_RENDER_UPDATE_FRAME)) || (force && !m_hasFrame))
        return;

    const QSize size = (QSizeF(this->size()) * devicePixelRatio()).toSize();
    if (size.isEmpty())
        return;
    if (m_image.size() != size) {
        const size_t stride = (size_t(size.width()) * 4 + 63) / 64 * 64;
        m_pixels.reset(static_cast<uchar *>(std::aligned_alloc(64, stride * size_t(size.height()))));
        if (!m_pixels) {
            m_image = QImage();
            return;
        }
        m_image = QImage(m_pixels.get(), size.width(), size.height(), qsizetype(stride), QImage::Format_RGB32);
    }
    int surfaceSize[2] = {size.width(), size.height()};
    size_t stride = size_t(m_image.bytesPerLine());
    // QImage::Format_RGB32 is B, G, R, X in memory on little-endian machines.
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, surfaceSize},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_pixels.get()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (Mpv()->render_context_render(m_render, params) >= 0) {
        m_hasFrame = true;
        update();
    }
}

void SwVideoSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderFrame(true);
}

void SwVideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_active && m_hasFrame && !m_image.isNull())
        painter.drawImage(rect(), m_image);
    else
        painter.fillRect(rect(), Qt::black);
}
