// The definition of MainWindow: its units as data, built into Qt widgets, and
// the table that binds their events to routines.
#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "platform/DropTarget.h"
#include "platform/OpenFileDialog.h"
#include "platform/RollupPanel.h"
#include "platform/player/MediaPlayer.h"

namespace {

enum class Kind { DropTarget, ListView, TreeView, Rollup, Timer, Button, Label, Slider, GroupBox, FileDialog, Player };

struct UnitDef {
    const char *name;
    Kind kind;
    const char *parent; // nullptr: the client area
    int left, top, width, height;
    bool visible;
    const char *caption;
};

// The units in the order of the definition. Units inside 分组框 are placed
// relative to it; non-visual units have a design position only.
const UnitDef kUnits[] = {
    {"拖放对象", Kind::DropTarget, "分组框", 377, 8, 26, 26, false, nullptr},
    {"超级列表框1", Kind::ListView, nullptr, 452, 45, 168, 315, true, nullptr},
    {"树型框1", Kind::TreeView, nullptr, 452, 22, 168, 314, false, nullptr},
    {"卷帘菜单", Kind::Rollup, nullptr, 452, 1, 168, 359, true, nullptr},
    {"播放时钟", Kind::Timer, nullptr, 584, 32, 26, 26, false, nullptr},
    {"缓冲时钟", Kind::Timer, nullptr, 560, 32, 26, 26, false, nullptr},
    {"分隔条", Kind::Button, nullptr, 448, 128, 5, 50, true, ""},
    {"标签_时间", Kind::Label, nullptr, 390, 288, 56, 16, true, "时间"},
    {"标签_状态", Kind::Label, nullptr, 2, 288, 444, 16, true, "播放状态"},
    {"按钮_打开", Kind::Button, "分组框", 10, 33, 38, 20, true, "打开"},
    {"按钮_停止", Kind::Button, "分组框", 154, 33, 38, 20, true, "停止"},
    {"按钮_暂停", Kind::Button, "分组框", 106, 33, 38, 20, true, "暂停"},
    {"按钮_播放", Kind::Button, "分组框", 58, 33, 38, 20, true, "播放"},
    {"标签_声道文字", Kind::Label, "分组框", 266, 33, 24, 20, true, "声道"},
    {"标签_音量文字", Kind::Label, "分组框", 361, 33, 24, 20, true, "音量"},
    {"滑块条_声道", Kind::Slider, "分组框", 296, 33, 56, 20, true, nullptr},
    {"滑块条_音量", Kind::Slider, "分组框", 390, 33, 56, 20, true, nullptr},
    {"进度滑块条", Kind::Slider, "分组框", 3, 8, 440, 24, true, nullptr},
    {"分组框", Kind::GroupBox, nullptr, -1, 304, 449, 64, true, ""},
    {"实时时钟", Kind::Timer, nullptr, 536, 32, 26, 26, false, nullptr},
    {"打开对话框", Kind::FileDialog, nullptr, 512, 32, 26, 26, false, nullptr},
    {"播放器", Kind::Player, nullptr, 2, 1, 444, 287, true, nullptr},
};

struct SliderDef {
    const char *name;
    int minimum, maximum, position;
};
const SliderDef kSliders[] = {
    {"滑块条_声道", 0, 20, 10},
    {"滑块条_音量", 0, 10, 10},
    {"进度滑块条", 0, 100, 0},
};

struct LabelDef {
    const char *name;
    Qt::Alignment alignment;
    bool whiteOnBlack;
};
const LabelDef kLabels[] = {
    {"标签_状态", Qt::AlignLeft | Qt::AlignVCenter, true},
    {"标签_时间", Qt::AlignRight | Qt::AlignVCenter, true},
    {"标签_声道文字", Qt::AlignLeft | Qt::AlignVCenter, false},
    {"标签_音量文字", Qt::AlignLeft | Qt::AlignVCenter, false},
};

struct ColumnDef {
    const char *caption;
    int width;
};
// Column 0 is hidden (width 0) and still holds the address that is played.
const ColumnDef kListColumns[] = {{"文件地址", 0}, {"文件名称", 123}, {"文件时长", 40}};

enum class Event {
    AboutToBeDestroyed, SizeChanged, OpenStateChange, StatusChange, DoubleClick,
    LeftButtonPressed, PositionChanged, Click, GroupChanged, FilesDropped, IntervalElapsed,
};

struct BindingDef {
    const char *unit;
    Event event;
    Routine routine;
};
// The created event (InitMainWindow) is raised by the constructor itself.
const BindingDef kBindings[] = {
    {"MainWindow", Event::AboutToBeDestroyed, Routine::ShutDownPlayer},
    {"MainWindow", Event::SizeChanged, Routine::LayoutMainWindow},
    {"播放器", Event::OpenStateChange, Routine::ReportOpenState},
    {"播放器", Event::StatusChange, Routine::ReportPlayState},
    {"播放器", Event::DoubleClick, Routine::FullScreenOnDoubleClick},
    {"进度滑块条", Event::LeftButtonPressed, Routine::SeekToClick},
    {"滑块条_音量", Event::PositionChanged, Routine::ApplyVolume},
    {"滑块条_声道", Event::PositionChanged, Routine::ApplyBalance},
    {"按钮_打开", Event::Click, Routine::ClickOpen},
    {"按钮_播放", Event::Click, Routine::ClickPlay},
    {"按钮_暂停", Event::Click, Routine::ClickPause},
    {"按钮_停止", Event::Click, Routine::ClickStop},
    {"分隔条", Event::Click, Routine::TogglePlaylistPanel},
    {"卷帘菜单", Event::GroupChanged, Routine::RollupGroupChanged},
    {"超级列表框1", Event::DoubleClick, Routine::PlayListSelection},
    {"拖放对象", Event::FilesDropped, Routine::AddDroppedFiles},
    {"实时时钟", Event::IntervalElapsed, Routine::ShowPlayPosition},
    {"缓冲时钟", Event::IntervalElapsed, Routine::ShowBufferingProgress},
    {"播放时钟", Event::IntervalElapsed, Routine::ClearPlayingNotice},
};

const QFont songFont(int pixelHeight)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

void RunRoutine(const RoutineTable &table, Routine routine, const QVariantList &args)
{
    const auto it = table.find(routine);
    if (it != table.end() && it->second)
        it->second(args);
}

MainWindow::MainWindow(RoutineTable routines) : m_routines(std::move(routines))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Veko播放器V3.2"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Created always on top, as the initial check mark of "总在最前" says.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("客户区"));
    setCentralWidget(client);
    createUnits();
    createMenuBar();
    // The client area of the definition is 620 × 367 inside the menu bar.
    resize(620, 367 + menuWidget()->sizeHint().height());
    move(260, 50);
    bindEvents();
}

void MainWindow::raiseCreated()
{
    run(Routine::InitMainWindow);
}

MainWindow::~MainWindow()
{
    // A window destroyed without being closed still shuts the player down.
    if (!m_shutDown) {
        m_shutDown = true;
        run(Routine::ShutDownPlayer);
    }
}

int MainWindow::clientWidth() const
{
    return centralWidget()->width();
}

int MainWindow::clientHeight() const
{
    return centralWidget()->height();
}

void MainWindow::run(Routine routine, const QVariantList &args)
{
    // A copy of the handler: the routine may destroy this window, and its
    // table with it, while it runs.
    const auto it = m_routines.find(routine);
    if (it == m_routines.end() || !it->second)
        return;
    const RoutineHandler handler = it->second;
    handler(args);
}

void MainWindow::createUnits()
{
    QWidget *client = centralWidget();
    QHash<QString, QObject *> made;
    // 分组框 must exist before its children: create it first, then the rest
    // in the order of the definition.
    auto *group = new QGroupBox(client);
    group->setObjectName(QStringLiteral("分组框"));
    made.insert(group->objectName(), group);

    for (const UnitDef &def : kUnits) {
        const QString name = QString::fromUtf8(def.name);
        QWidget *parent = def.parent ? qobject_cast<QWidget *>(made.value(QString::fromUtf8(def.parent))) : client;
        QObject *unit = nullptr;
        switch (def.kind) {
        case Kind::DropTarget:
            unit = 拖放对象 = new DropTarget(parent);
            break;
        case Kind::ListView: {
            auto *list = 超级列表框1 = new QTreeWidget(parent);
            list->setRootIsDecorated(false);
            // Rows are one line of text each: the view need not measure
            // every row again when thousands are dropped on it.
            list->setUniformRowHeights(true);
            list->setColumnCount(3);
            list->header()->setMinimumSectionSize(0);
            list->header()->setStretchLastSection(false);
            QStringList captions;
            for (const ColumnDef &c : kListColumns)
                captions << QString::fromUtf8(c.caption);
            list->setHeaderLabels(captions);
            for (int i = 0; i < 3; ++i)
                list->header()->resizeSection(i, kListColumns[i].width);
            unit = list;
            break;
        }
        case Kind::TreeView: {
            auto *tree = 树型框1 = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            tree->setFont(songFont(13));
            tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("001")}));
            unit = tree;
            break;
        }
        case Kind::Rollup: {
            auto *panel = 卷帘菜单 = new RollupPanel(QStringLiteral("今日推荐"), QStringLiteral("播放列表"), parent);
            panel->setFont(songFont(12));
            unit = panel;
            break;
        }
        case Kind::Timer: {
            auto *timer = new QTimer(this);
            timer->setInterval(0);
            if (name == QStringLiteral("播放时钟"))
                播放时钟 = timer;
            else if (name == QStringLiteral("缓冲时钟"))
                缓冲时钟 = timer;
            else
                实时时钟 = timer;
            unit = timer;
            break;
        }
        case Kind::Button: {
            auto *button = new QPushButton(QString::fromUtf8(def.caption), parent);
            if (name == QStringLiteral("分隔条")) 分隔条 = button;
            else if (name == QStringLiteral("按钮_打开")) 按钮_打开 = button;
            else if (name == QStringLiteral("按钮_停止")) 按钮_停止 = button;
            else if (name == QStringLiteral("按钮_暂停")) 按钮_暂停 = button;
            else 按钮_播放 = button;
            unit = button;
            break;
        }
        case Kind::Label: {
            auto *label = new QLabel(QString::fromUtf8(def.caption), parent);
            if (name == QStringLiteral("标签_时间")) 标签_时间 = label;
            else if (name == QStringLiteral("标签_状态")) 标签_状态 = label;
            else if (name == QStringLiteral("标签_声道文字")) 标签_声道文字 = label;
            else 标签_音量文字 = label;
            unit = label;
            break;
        }
        case Kind::Slider: {
            auto *slider = new QSlider(Qt::Horizontal, parent);
            if (name == QStringLiteral("滑块条_声道")) 滑块条_声道 = slider;
            else if (name == QStringLiteral("滑块条_音量")) 滑块条_音量 = slider;
            else 进度滑块条 = slider;
            unit = slider;
            break;
        }
        case Kind::GroupBox:
            unit = 分组框 = group;
            break;
        case Kind::FileDialog:
            unit = 打开对话框 = new OpenFileDialog(this);
            break;
        case Kind::Player:
            unit = 播放器 = new MediaPlayer(parent);
            break;
        }
        unit->setObjectName(name);
        made.insert(name, unit);
        if (auto *widget = qobject_cast<QWidget *>(unit)) {
            widget->setGeometry(def.left, def.top, def.width, def.height);
            widget->setVisible(def.visible);
        }
    }

    for (const SliderDef &def : kSliders) {
        auto *slider = static_cast<QSlider *>(made.value(QString::fromUtf8(def.name)));
        slider->setRange(def.minimum, def.maximum);
        slider->setValue(def.position);
    }
    for (const LabelDef &def : kLabels) {
        auto *label = static_cast<QLabel *>(made.value(QString::fromUtf8(def.name)));
        label->setAlignment(def.alignment);
        if (def.whiteOnBlack) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, Qt::black);
            palette.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(palette);
            label->setAutoFillBackground(true);
        }
    }
    for (QTreeWidget *view : {超级列表框1, 树型框1}) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, Qt::white);
        view->setPalette(palette);
    }
    for (QWidget *w : {static_cast<QWidget *>(标签_状态), static_cast<QWidget *>(标签_时间),
                       static_cast<QWidget *>(标签_声道文字), static_cast<QWidget *>(标签_音量文字),
                       static_cast<QWidget *>(分组框)})
        w->setFocusPolicy(Qt::NoFocus);
    // The list and the tree view lie above the roll-up panel.
    超级列表框1->raise();
    树型框1->raise();
    // The status line sits under the time label, which covers its right end.
    标签_时间->raise();
}

void MainWindow::bindEvents()
{
    for (const BindingDef &b : kBindings) {
        const Routine r = b.routine;
        switch (b.event) {
        case Event::AboutToBeDestroyed: // closeEvent
            break;
        case Event::SizeChanged:
            centralWidget()->installEventFilter(this);
            break;
        case Event::OpenStateChange:
            connect(播放器, &MediaPlayer::OpenStateChange, this, [this, r](int s) { run(r, {s}); });
            break;
        case Event::StatusChange:
            connect(播放器, &MediaPlayer::StatusChange, this, [this, r] { run(r); });
            break;
        case Event::DoubleClick:
            if (QString::fromUtf8(b.unit) == QStringLiteral("播放器"))
                connect(播放器, &MediaPlayer::DoubleClick, this,
                        [this, r](int x, int y, int keys) { run(r, {x, y, keys}); });
            else
                超级列表框1->viewport()->installEventFilter(this);
            break;
        case Event::LeftButtonPressed:
            进度滑块条->installEventFilter(this);
            break;
        case Event::PositionChanged: {
            QSlider *slider = QString::fromUtf8(b.unit) == QStringLiteral("滑块条_音量") ? 滑块条_音量 : 滑块条_声道;
            connect(slider, &QSlider::valueChanged, this, [this, r] { run(r); });
            break;
        }
        case Event::Click: {
            auto *button = findChild<QPushButton *>(QString::fromUtf8(b.unit));
            connect(button, &QPushButton::clicked, this, [this, r] { run(r); });
            break;
        }
        case Event::GroupChanged:
            connect(卷帘菜单, &RollupPanel::groupChanged, this, [this, r](int g) { run(r, {g}); });
            break;
        case Event::FilesDropped:
            connect(拖放对象, &DropTarget::filesDropped, this, [this, r](const QString &t) { run(r, {t}); });
            break;
        case Event::IntervalElapsed: {
            auto *timer = findChild<QTimer *>(QString::fromUtf8(b.unit));
            connect(timer, &QTimer::timeout, this, [this, r] { run(r); });
            break;
        }
        }
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_shutDown) {
        m_shutDown = true;
        run(Routine::ShutDownPlayer);
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        run(Routine::LayoutMainWindow);
        return false;
    }
    if (watched == 进度滑块条 && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            const QPoint p = press->position().toPoint();
            run(Routine::SeekToClick, {p.x(), p.y(), int(press->modifiers())});
            // The press has set the position; the slider's own paging would move it again.
            return true;
        }
        return false;
    }
    if (超级列表框1 && watched == 超级列表框1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        run(Routine::PlayListSelection);
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
