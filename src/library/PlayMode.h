// How the playlist plays on when a row's media ends: the play mode, kept in
// Config.ini as [Program] PlayMode (written only once the user changes it),
// and the five menu items that choose it.
#pragma once

class QMenu;

enum class PlayMode {
    InOrder = 0,   // 顺序播放: the rows in order, stopping after the last
    Single = 1,    // 单个播放: stop at the end of each item
    RepeatOne = 2, // 单个循环
    RepeatAll = 3, // 列表循环
    Shuffle = 4,   // 随机播放: every row once per round, in a shuffled order
};

// The stored mode; absent or unknown values give 顺序播放.
PlayMode CurrentPlayMode();

// The user's choice: written to Config.ini only when it differs from the
// mode in effect. Whoever listens to play-on changes hears of it.
void ChoosePlayMode(PlayMode mode);

// Appends the five mode items, radio-checked as the mode is now.
void FillPlayModeMenu(QMenu *menu);
