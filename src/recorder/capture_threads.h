// The two threads of a running capture, started by PnPyraCapture's
// StartCapture: the capture thread moves frames from the card's Carousel
// into the engine's ring of slots, with their sound and time code; the disk
// thread takes the slots in order and hands pictures and sound to the
// writer. The engine's preview step (Display2Desktop) lives with them, in
// capture_threads.cpp; the recorder's display thread calls it.
#pragma once

// Thread bodies; the argument is the PnPyraCapture.
void* PyraThreadCapture(void* engine);
void* DiskThreadCapture(void* engine);
