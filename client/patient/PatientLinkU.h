#pragma once

// The main menu's "PAVO患者連携": the item's check mark has already flipped;
// the process-wide flag and the stored setting follow it, and the user is told.
void PAVOLinkClick(bool checked);
