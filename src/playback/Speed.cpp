/*
 * Every speed change here ends in SetPlaybackSpeed. Stepping and the menu both work over the fixed
 * SpeedChoices list and compare speeds with a 1e-6 tolerance, so a speed read back from the player
 * still matches its choice.
 */
#include "playback/Speed.h"

#include <QActionGroup>
#include <QMenu>

#include "shell/ProgramState.h"

const QList<double> &SpeedChoices()
{
    static const QList<double> choices{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
    return choices;
}

QString SpeedText(double speed)
{
    // One decimal at least: "1.0×", "0.75×".
    QString number = QString::number(speed, 'f', 2);
    // Only one trailing zero is chopped: "1.00" becomes "1.0", "1.50" becomes "1.5", and "0.75"
    // stays.
    if (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    return number + QStringLiteral("×");
}

void SetPlaybackSpeed(double speed)
{
    if (!Main)
        return;
    Main->播放器->setSpeed(speed);
    // Shows the speed the player reports back, not the value asked for.
    Main->播放器->showOsdMessage(QStringLiteral("播放速度 %1").arg(SpeedText(Main->播放器->speed())));
}

void StepPlaybackSpeed(int direction)
{
    if (!Main)
        return;
    const double now = Main->播放器->speed();
    const QList<double> &choices = SpeedChoices();
    double next = now;
    // Up takes the first choice above now and down the last choice below; past either end the end
    // choice is kept. E.g. 1.1 up gives 1.25, while 3.0 up stays 3.0.
    if (direction > 0) {
        next = choices.last();
        for (double c : choices)
            if (c > now + 1e-6) {
                next = c;
                break;
            }
    } else {
        next = choices.first();
        for (auto it = choices.rbegin(); it != choices.rend(); ++it)
            if (*it < now - 1e-6) {
                next = *it;
                break;
            }
    }
    SetPlaybackSpeed(next);
}

void ResetPlaybackSpeed()
{
    SetPlaybackSpeed(1.0);
}

void FillSpeedMenu(QMenu *menu)
{
    if (!Main)
        return;
    // Parented to the menu, the group goes with it and makes the checks exclusive.
    auto *group = new QActionGroup(menu);
    const double now = Main->播放器->speed();
    for (double speed : SpeedChoices()) {
        QAction *action = menu->addAction(SpeedText(speed));
        action->setCheckable(true);
        action->setChecked(qAbs(speed - now) < 1e-6);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [speed] { SetPlaybackSpeed(speed); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("加速\t]"), menu, [] { StepPlaybackSpeed(1); });
    menu->addAction(QStringLiteral("减速\t["), menu, [] { StepPlaybackSpeed(-1); });
    menu->addAction(QStringLiteral("正常速度\tBackspace"), menu, [] { ResetPlaybackSpeed(); });
}
