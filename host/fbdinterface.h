// The identifier of the block interface, on its own: a plug-in declares it in its metadata and
// a host casts the plug-in's root instance by it. A host that only reads metadata takes it from
// here, without the block classes of cblock.h and so without Qt Gui.
#pragma once

#define CBlock_iid "FBD Interface/1.0"
