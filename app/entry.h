// The program entry shared by both programs: runs the one CMyApp and writes the error
// line ("ERROR: <text>", exit status 1) or the closing report (exit status 0).
#pragma once

int ProgramEntry();
