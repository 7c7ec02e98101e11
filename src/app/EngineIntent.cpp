#include "app/EngineIntent.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>

#include "platform/Sqlite.h"
#include "platform/player/MediaPlayer.h"
#include "shell/ProgramState.h"

namespace {

bool isIntent(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (qobject_cast<QMenu *>(watched))
            return watched->objectName() == QStringLiteral("播放菜单");
        return qobject_cast<QFileDialog *>(watched) || watched->objectName() == QLatin1String("NetworkMediaDialog");
    default:
        return false;
    }
}

// Sees every event of the program until the first intent, then goes.
class IntentWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (isIntent(watched, event))
            fire();
        return false;
    }

public:
    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        LoadEngineNow();
        qApp->removeEventFilter(this);
        deleteLater();
    }

private:
    bool m_fired = false;
};

} // namespace

void LoadEngineOnIntent()
{
    auto *watcher = new IntentWatcher(qApp);
    qApp->installEventFilter(watcher);
    if (Main) {
        const QPointer<IntentWatcher> guard(watcher);
        QObject::connect(Main->超级列表框1, &QTreeWidget::itemSelectionChanged, watcher, [guard] {
            if (guard)
                guard->fire();
        });
    }
}

void LoadEngineNow()
{
    // Opening media looks up its resume position, which loads the store's
    // library; loaded during the engine's load, it would wait for that
    // whole load (one lock for all loading), and the open with it.
    LoadSqliteLibrary();
    MediaPlayer::preloadEngine();
}
