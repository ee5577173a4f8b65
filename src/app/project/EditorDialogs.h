#pragma once
// The editors library's dialogs in the main window's registry.

// Registers "TOptionsForm1". Called once at start-up, before the main window is made.
void RegisterEditorDialogs();
