#pragma once
// Menu letter F: the whole database as a framed text listing, compressed
// into DATA.ZIP (one member, UFO.$$$) and sent with the protocol the caller
// picks.
void ListingDownload();
