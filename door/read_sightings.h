#pragma once
// Menu letter B: the reading sub-menu, one record per screen backwards or
// forwards from a chosen record, or a single record by number.
void ReadSightings();
