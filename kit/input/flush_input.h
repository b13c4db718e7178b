#pragma once
// Dropping typed-ahead keys.

// 1: the serial receive buffer; 2: the local keyboard; anything else: both.
void FlushInput(int mode);
