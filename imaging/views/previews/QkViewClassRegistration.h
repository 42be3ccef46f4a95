#pragma once
// Registers the image view's published properties and events (once), so
// that form resources can hold views.

void RegisterBrelvixViewClass();
