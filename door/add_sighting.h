#pragma once
// Menu letter A: the caller enters a sighting field by field, reviews it and
// saves it to UFO.DAT and UFO.TMP, or drops it.
void AddSighting();
