/*
 * Defines the single global record that the header declares extern.
 */
#include "door/current_record.h"

SightingRecord CurrentRecord;
