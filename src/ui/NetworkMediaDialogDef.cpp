// The definition of NetworkMediaDialog: its units as data, built into Qt
// widgets, and the table that binds their events to handlers.
#include "ui/NetworkMediaDialogDef.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

enum class Kind { Button, Label, EditBox };

struct UnitDef {
    const char *name;
    Kind kind;
    int left, top, width, height;
    const char *caption;
    bool enabled;
    bool wrap; // a label whose caption runs over several lines
};

// The window: 355 × 163 client area, captioned with an ASCII colon.
const char *const kCaption = "打开网络媒体:";
const int kWidth = 355;
const int kHeight = 163;

// The units in the order of the definition; positions relative to the
// dialog's client area.
const UnitDef kUnits[] = {
    {"按钮_浏览", Kind::Button, 272, 105, 73, 22, "浏览", true, false},
    {"标签3", Kind::Label, 8, 64, 32, 22, "打开：", true, false},
    {"按钮_取消", Kind::Button, 192, 105, 73, 22, "取消", true, false},
    {"按钮_确定", Kind::Button, 112, 105, 73, 22, "确定", false, false},
    {"地址编辑框", Kind::EditBox, 43, 64, 302, 22, "", true, false},
    {"标签2", Kind::Label, 6, 5, 40, 40, nullptr, true, false},
    {"标签1", Kind::Label, 54, 16, 274, 24, "输入Internet、计算机或网络上您要播放的媒体文件的URL或路径：", true, true},
};

// The dialog's font: 12-pixel Song, whose lines follow each other at 12
// pixels in a label of several lines (two lines in 24 pixels).
const int kFontPixels = 12;

// The picture of 标签2, fitted into the label.
const char *const kPictureUnit = "标签2";
const char *const kPicture = ":/ui/network.png";

struct BindingDef {
    const char *unit;
    NetworkMediaDialog::Event event;
};
const BindingDef kBindings[] = {
    {"地址编辑框", NetworkMediaDialog::Event::AddressChanged},
    {"按钮_确定", NetworkMediaDialog::Event::OkClicked},
    {"按钮_浏览", NetworkMediaDialog::Event::BrowseClicked},
    {"按钮_取消", NetworkMediaDialog::Event::CancelClicked},
};

QFont songFont(int pixelHeight)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace

// The pictures are compiled into the program's static library, whose
// resources register only when asked to.
static void loadPictures()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(ui);
        return true;
    }();
    Q_UNUSED(loaded);
}

NetworkMediaDialog::NetworkMediaDialog(QWidget *owner, Handlers handlers)
    : QDialog(owner), m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("NetworkMediaDialog"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setFont(songFont(kFontPixels));
    // A fixed dialog with a close button; it opens centred over its owner.
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    createUnits();
    bindEvents();
}

void NetworkMediaDialog::createUnits()
{
    for (const UnitDef &def : kUnits) {
        const QString name = QString::fromUtf8(def.name);
        const QString caption = def.caption ? QString::fromUtf8(def.caption) : QString();
        QWidget *unit = nullptr;
        switch (def.kind) {
        case Kind::Button: {
            auto *button = new QPushButton(caption, this);
            if (name == QStringLiteral("按钮_浏览"))
                按钮_浏览 = button;
            else if (name == QStringLiteral("按钮_取消"))
                按钮_取消 = button;
            else
                按钮_确定 = button;
            unit = button;
            break;
        }
        case Kind::Label: {
            auto *label = new QLabel(this);
            label->setFocusPolicy(Qt::NoFocus);
            if (def.wrap) {
                // The installed CJK faces space their lines wider than the
                // pixel height; set the spacing so the lines fit the label.
                label->setWordWrap(true);
                label->setTextFormat(Qt::RichText);
                label->setText(QStringLiteral("<div style=\"line-height:%1px; -qt-line-height-type:fixed\">%2</div>")
                                   .arg(kFontPixels)
                                   .arg(caption.toHtmlEscaped()));
            } else {
                label->setTextFormat(Qt::PlainText);
                label->setText(caption);
            }
            if (name == QStringLiteral("标签3"))
                标签3 = label;
            else if (name == QStringLiteral("标签2"))
                标签2 = label;
            else
                标签1 = label;
            unit = label;
            break;
        }
        case Kind::EditBox:
            unit = 地址编辑框 = new QLineEdit(caption, this);
            break;
        }
        unit->setObjectName(name);
        unit->setGeometry(def.left, def.top, def.width, def.height);
        unit->setEnabled(def.enabled);
    }

    loadPictures();
    auto *picture = findChild<QLabel *>(QString::fromUtf8(kPictureUnit));
    const QPixmap pixmap(QString::fromUtf8(kPicture));
    if (picture && !pixmap.isNull())
        picture->setPixmap(pixmap.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // Enter confirms the typed address (once the button is enabled); the
    // address can be typed straight away.
    按钮_确定->setDefault(true);
    地址编辑框->setFocus();
}

void NetworkMediaDialog::bindEvents()
{
    for (const BindingDef &b : kBindings) {
        const Event e = b.event;
        QWidget *unit = findChild<QWidget *>(QString::fromUtf8(b.unit));
        if (auto *edit = qobject_cast<QLineEdit *>(unit))
            connect(edit, &QLineEdit::textChanged, this, [this, e] { run(e); });
        else if (auto *button = qobject_cast<QPushButton *>(unit))
            connect(button, &QPushButton::clicked, this, [this, e] { run(e); });
    }
}

void NetworkMediaDialog::run(Event event)
{
    const auto it = m_handlers.find(event);
    if (it == m_handlers.end() || !it->second)
        return;
    // A handler's nested event loops may destroy the dialog and its table.
    const Handler handler = it->second;
    handler(this);
}
