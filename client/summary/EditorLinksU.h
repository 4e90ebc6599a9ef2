#pragma once

// Connects the summary editor to the windows of the other subsystems (patient
// search and take-over, clinical records, diagnosis and procedure grids).
void RegisterEditorLinks();
