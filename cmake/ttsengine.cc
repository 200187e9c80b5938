// libttsengine.so is made of the engine's directory libraries, linked whole;
// this file only gives the shared library a source of its own.
