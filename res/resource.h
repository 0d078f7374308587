// Resource numbers shared by the resource script and the code.
#pragma once

#define IDI_MAIN 1
#define IDI_TICK 2
#define IDI_UPDATE 3

#define IDB_LOGO 100
// Toolbar pictures: base + 4 * button + state (normal, hover, pressed, held).
#define IDB_TOOLBAR 110
