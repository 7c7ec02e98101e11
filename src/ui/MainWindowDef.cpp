// The definition of MainWindow: its units as data, built into Qt widgets, and
// the table that binds their events to routines.
#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <type_traits>
#include <variant>

#include "platform/DropTarget.h"
#include "platform/ListRowDrag.h"
#include "platform/OpenFileDialog.h"
#include "platform/RollupPanel.h"
#include "platform/player/MediaPlayer.h"

namespace {

enum class Kind { DropTarget, ListView, TreeView, Rollup, Timer, Button, Label, Slider, GroupBox, FileDialog, Player };

// The member of MainWindow that a unit fills.
template <class T> using Member = T *MainWindow::*;
using UnitMember
    = std::variant<Member<DropTarget>, Member<QTreeWidget>, Member<RollupPanel>, Member<QTimer>, Member<QPushButton>,
        Member<QLabel>, Member<QSlider>, Member<QGroupBox>, Member<OpenFileDialog>, Member<MediaPlayer>>;

struct UnitDef {
    const char *name;
    Kind kind;
    UnitMember member;
    const char *parent; // nullptr: the client area
    int left, top, width, height;
    bool visible;
    const char *caption;
};

// The units in the order of the definition. Units inside 分组框 are placed
// relative to it; non-visual units have a design position only.
const UnitDef kUnits[] = {
    {"拖放对象", Kind::DropTarget, &MainWindow::拖放对象, "分组框", 377, 8, 26, 26, false, nullptr},
    {"超级列表框1", Kind::ListView, &MainWindow::超级列表框1, nullptr, 452, 45, 168, 315, true, nullptr},
    {"树型框1", Kind::TreeView, &MainWindow::树型框1, nullptr, 452, 22, 168, 314, false, nullptr},
    {"卷帘菜单", Kind::Rollup, &MainWindow::卷帘菜单, nullptr, 452, 1, 168, 359, true, nullptr},
    {"播放时钟", Kind::Timer, &MainWindow::播放时钟, nullptr, 584, 32, 26, 26, false, nullptr},
    {"缓冲时钟", Kind::Timer, &MainWindow::缓冲时钟, nullptr, 560, 32, 26, 26, false, nullptr},
    {"分隔条", Kind::Button, &MainWindow::分隔条, nullptr, 448, 128, 5, 50, true, ""},
    {"标签_时间", Kind::Label, &MainWindow::标签_时间, nullptr, 390, 288, 56, 16, true, "时间"},
    {"标签_状态", Kind::Label, &MainWindow::标签_状态, nullptr, 2, 288, 444, 16, true, "播放状态"},
    {"按钮_打开", Kind::Button, &MainWindow::按钮_打开, "分组框", 10, 33, 38, 20, true, "打开"},
    {"按钮_停止", Kind::Button, &MainWindow::按钮_停止, "分组框", 154, 33, 38, 20, true, "停止"},
    {"按钮_暂停", Kind::Button, &MainWindow::按钮_暂停, "分组框", 106, 33, 38, 20, true, "暂停"},
    {"按钮_播放", Kind::Button, &MainWindow::按钮_播放, "分组框", 58, 33, 38, 20, true, "播放"},
    {"标签_声道文字", Kind::Label, &MainWindow::标签_声道文字, "分组框", 266, 33, 24, 20, true, "声道"},
    {"标签_音量文字", Kind::Label, &MainWindow::标签_音量文字, "分组框", 361, 33, 24, 20, true, "音量"},
    {"滑块条_声道", Kind::Slider, &MainWindow::滑块条_声道, "分组框", 296, 33, 56, 20, true, nullptr},
    {"滑块条_音量", Kind::Slider, &MainWindow::滑块条_音量, "分组框", 390, 33, 56, 20, true, nullptr},
    {"进度滑块条", Kind::Slider, &MainWindow::进度滑块条, "分组框", 3, 8, 440, 24, true, nullptr},
    {"分组框", Kind::GroupBox, &MainWindow::分组框, nullptr, -1, 304, 449, 64, true, ""},
    {"实时时钟", Kind::Timer, &MainWindow::实时时钟, nullptr, 536, 32, 26, 26, false, nullptr},
    {"打开对话框", Kind::FileDialog, &MainWindow::打开对话框, nullptr, 512, 32, 26, 26, false, nullptr},
    {"播放器", Kind::Player, &MainWindow::播放器, nullptr, 2, 1, 444, 287, true, nullptr},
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

using Plain = RoutineTable::Plain RoutineTable::*;

// Units whose one event runs a routine without arguments: buttons clicked,
// sliders moved, timers elapsed.
template <class T> struct Binding {
    Member<T> unit;
    Plain routine;
};
const Binding<QPushButton> kClicks[] = {
    {&MainWindow::按钮_打开, &RoutineTable::ClickOpen},
    {&MainWindow::按钮_播放, &RoutineTable::ClickPlay},
    {&MainWindow::按钮_暂停, &RoutineTable::ClickPause},
    {&MainWindow::按钮_停止, &RoutineTable::ClickStop},
    {&MainWindow::分隔条, &RoutineTable::TogglePlaylistPanel},
};
const Binding<QSlider> kPositionChanges[] = {
    {&MainWindow::滑块条_音量, &RoutineTable::ApplyVolume},
    {&MainWindow::滑块条_声道, &RoutineTable::ApplyBalance},
};
const Binding<QTimer> kIntervals[] = {
    {&MainWindow::实时时钟, &RoutineTable::ShowPlayPosition},
    {&MainWindow::缓冲时钟, &RoutineTable::ShowBufferingProgress},
    {&MainWindow::播放时钟, &RoutineTable::ClearPlayingNotice},
};
// The other events are bound in bindEvents: the window's size change and
// close (ShutDownPlayer), the player's open state, play state and
// double-click, a left press on the position slider, the roll-up panel's
// group, a double-click in the list, files dropped.

const QFont songFont(int pixelHeight)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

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
    run(&RoutineTable::InitMainWindow);
}

MainWindow::~MainWindow()
{
    // A window destroyed without being closed still releases the player; the
    // pending-event pass of a shutdown belongs to the close event alone.
    if (!m_shutDown) {
        m_shutDown = true;
        run(&RoutineTable::ReleasePlayer);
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
            unit = new DropTarget(parent);
            break;
        case Kind::ListView: {
            auto *list = new QTreeWidget(parent);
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
            // Several rows at once for removing and moving; Shift and Ctrl
            // as everywhere, a click or double-click takes one row.
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setContextMenuPolicy(Qt::CustomContextMenu);
            unit = list;
            break;
        }
        case Kind::TreeView: {
            auto *tree = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            tree->setFont(songFont(13));
            tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("001")}));
            unit = tree;
            break;
        }
        case Kind::Rollup: {
            auto *panel = new RollupPanel(QStringLiteral("今日推荐"), QStringLiteral("播放列表"), parent);
            panel->setFont(songFont(12));
            unit = panel;
            break;
        }
        case Kind::Timer: {
            auto *timer = new QTimer(this);
            timer->setInterval(0);
            unit = timer;
            break;
        }
        case Kind::Button:
            unit = new QPushButton(QString::fromUtf8(def.caption), parent);
            break;
        case Kind::Label:
            unit = new QLabel(QString::fromUtf8(def.caption), parent);
            break;
        case Kind::Slider:
            unit = new QSlider(Qt::Horizontal, parent);
            break;
        case Kind::GroupBox:
            unit = group;
            break;
        case Kind::FileDialog:
            unit = new OpenFileDialog(this);
            break;
        case Kind::Player:
            unit = new MediaPlayer(parent);
            break;
        }
        std::visit(
            [&](auto member) { this->*member = static_cast<std::remove_reference_t<decltype(this->*member)>>(unit); },
            def.member);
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
    for (QWidget *w :
        {static_cast<QWidget *>(标签_状态), static_cast<QWidget *>(标签_时间), static_cast<QWidget *>(标签_声道文字),
            static_cast<QWidget *>(标签_音量文字), static_cast<QWidget *>(分组框)})
        w->setFocusPolicy(Qt::NoFocus);
    // The list and the tree view lie above the roll-up panel.
    超级列表框1->raise();
    树型框1->raise();
    // The status line sits under the time label, which covers its right end.
    标签_时间->raise();
}

void MainWindow::bindEvents()
{
    for (const auto &b : kClicks)
        connect(this->*b.unit, &QPushButton::clicked, this, [this, r = b.routine] { run(r); });
    for (const auto &b : kPositionChanges)
        connect(this->*b.unit, &QSlider::valueChanged, this, [this, r = b.routine] { run(r); });
    for (const auto &b : kIntervals)
        connect(this->*b.unit, &QTimer::timeout, this, [this, r = b.routine] { run(r); });

    connect(播放器, &MediaPlayer::OpenStateChange, this, [this](int s) { run(&RoutineTable::ReportOpenState, s); });
    connect(播放器, &MediaPlayer::StatusChange, this, [this] { run(&RoutineTable::ReportPlayState); });
    connect(播放器, &MediaPlayer::chaptersChanged, this, [this] { run(&RoutineTable::ShowChapters); });
    connect(播放器, &MediaPlayer::ScreenshotDone, this,
        [this](const QString &path, bool ok) { run(&RoutineTable::ReportScreenshot, path, ok); });
    connect(播放器, &MediaPlayer::FailureExplained, this, [this] { run(&RoutineTable::ReportOpenFailure); });
    connect(播放器, &MediaPlayer::DoubleClick, this,
        [this](int x, int y, int keys) { run(&RoutineTable::FullScreenOnDoubleClick, x, y, keys); });
    connect(卷帘菜单, &RollupPanel::groupChanged, this, [this](int g) { run(&RoutineTable::RollupGroupChanged, g); });
    connect(拖放对象, &DropTarget::filesDropped, this,
        [this](const QString &paths) { run(&RoutineTable::AddDroppedFiles, paths); });
    connect(超级列表框1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { run(&RoutineTable::ShowPlaylistMenu, at.x(), at.y(), 0); });
    connect(new ListRowDrag(超级列表框1), &ListRowDrag::rowsDropped, this,
        [this](int target) { run(&RoutineTable::MovePlaylistRowsTo, target); });
    // Size changes, presses on the position slider, double-clicks in the list.
    centralWidget()->installEventFilter(this);
    进度滑块条->installEventFilter(this);
    超级列表框1->viewport()->installEventFilter(this);
    超级列表框1->installEventFilter(this);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_shutDown) {
        m_shutDown = true;
        run(&RoutineTable::ShutDownPlayer);
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        run(&RoutineTable::LayoutMainWindow);
        return false;
    }
    if (watched == 进度滑块条 && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            const QPoint p = press->position().toPoint();
            run(&RoutineTable::SeekToClick, p.x(), p.y(), int(press->modifiers()));
            // The press has set the position; the slider's own paging would move it again.
            return true;
        }
        return false;
    }
    if (超级列表框1 && watched == 超级列表框1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        run(&RoutineTable::PlayListSelection);
        return false;
    }
    if (超级列表框1 && watched == 超级列表框1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            run(&RoutineTable::DeletePlaylistSelection);
            return true;
        }
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
