#pragma once
// Registers the published properties and events of the edit, combo box,
// list view, open-file dialog and the common controls (once), for form resources and for setting
// properties by name.

void RegisterStandardControls();
