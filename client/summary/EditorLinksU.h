#pragma once

// Connects the windows of one subsystem to those of another (the summary
// editor to patient search and take-over, clinical records and the diagnosis
// and procedure grids; the clinical-record lists to the patient search).
// Called once at start.
void RegisterEditorLinks();
