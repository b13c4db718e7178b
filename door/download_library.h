#pragma once
// Menu letter X: the files the sysop offers in download.ctl, sent with the
// protocol the caller picks.
void DownloadLibrary();
