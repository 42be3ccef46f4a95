#pragma once
// Registers the published properties and events of the page control and
// tab sheet, track bar, up-down, group box, progress bar and panel (once),
// for form resources and for setting properties by name.

void RegisterCommonControls();
