// The definition of AboutWindow: the window and its one unit as data.
#include "ui/AboutWindow.h"

#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QShowEvent>

namespace {

struct WindowDef {
    const char *name;
    int left, top, width, height; // outer size, frame included
    const char *caption;          // none of its own
};
const WindowDef kWindow = {"AboutWindow", 50, 50, 415, 280, ""};

struct PictureBoxDef {
    const char *name;
    int left, top, width, height;
    bool visible;
    const char *picture; // a Qt resource of ui.qrc
};
const PictureBoxDef kPictureBox = {"图片框1", 0, 0, 408, 248, true, ":/ui/about.gif"};

// What the box leaves of the client area shows the colour of the picture's
// edge, so that the window looks all picture.
const char *const kBackground = "#080c1a";

} // namespace

AboutWindow::AboutWindow(QWidget *owner) : QDialog(owner)
{
    // The pictures live in the core library's resources, which a static
    // library must register before their first use.
    Q_INIT_RESOURCE(ui);

    setObjectName(QString::fromUtf8(kWindow.name));
    setWindowTitle(QString::fromUtf8(kWindow.caption));
    setModal(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(kBackground)));
    setPalette(palette);
    // An owned dialog is centred on its owner when shown (a position set
    // here would keep it from that).
    if (!owner)
        move(kWindow.left, kWindow.top);
    fitOuterSize();

    图片框1 = new QLabel(this);
    图片框1->setObjectName(QString::fromUtf8(kPictureBox.name));
    图片框1->setGeometry(kPictureBox.left, kPictureBox.top, kPictureBox.width, kPictureBox.height);
    图片框1->setAlignment(Qt::AlignCenter);
    图片框1->setVisible(kPictureBox.visible);

    // The picture is larger than the box: it plays scaled down to the box's
    // width, its proportions kept.
    const QString picture = QString::fromUtf8(kPictureBox.picture);
    m_picture = new QMovie(picture, QByteArray(), this);
    const QSize natural = QImageReader(picture).size();
    if (natural.isValid())
        m_picture->setScaledSize(natural.scaled(图片框1->size(), Qt::KeepAspectRatio));
    图片框1->setMovie(m_picture);
    m_picture->start();
}

void AboutWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitOuterSize();
}

void AboutWindow::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    // A window manager reports its frame once it has framed the window,
    // which moves the client area.
    fitOuterSize();
}

// The stored size is the outer size: the frame the window system adds is
// taken from the client area. The window is not resizable.
void AboutWindow::fitOuterSize()
{
    QSize frame = frameGeometry().size() - geometry().size();
    // Until the window manager has framed it, an owned window expects the
    // frame its owner has.
    if (frame.isNull() && parentWidget()) {
        const QWidget *owner = parentWidget()->window();
        frame = owner->frameGeometry().size() - owner->geometry().size();
    }
    const QSize client = QSize(kWindow.width, kWindow.height) - frame;
    if (client.isValid() && (client != minimumSize() || client != maximumSize()))
        setFixedSize(client);
}
