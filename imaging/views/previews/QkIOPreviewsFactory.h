#pragma once
// Puts the preview dialog behind the input/output component's DoPreviews,
// or takes it away again.

void RegisterIOPreviewsDialog();
void UnregisterIOPreviewsDialog();
