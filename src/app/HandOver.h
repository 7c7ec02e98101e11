// One player per settings file: a start with items hands them to the player
// already running on the same Config.ini; the running player opens them and
// comes to the front.
#pragma once

#include <QStringList>

// True when a running player has taken the items (this process then ends).
bool HandOverToRunningPlayer(const QStringList &items);

// Makes this process the player later starts hand their items to. Without a
// socket it runs on alone.
void AnswerLaterStarts();
