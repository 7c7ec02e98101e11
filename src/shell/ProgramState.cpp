/*
 * Defines the process-wide State and Main. Creating resets State to its start values; releasing
 * empties its strings and player reference cells.
 */
#include "shell/ProgramState.h"

ProgramState State;
QPointer<MainWindow> Main;

void CreateProgramState()
{
    State = ProgramState{};
}

void ReleaseProgramState()
{
    State.SettingsPath.clear();
    State.PlayerSettings.reset();
    State.CurrentMedia.reset();
    State.PlayerControls.reset();
    State.SkinFolder.clear();
    State.SkinFolders.clear();
    State.PlayerNetwork.reset();
    State.DiscDrives.reset();
    State.DiscDrive.reset();
}
