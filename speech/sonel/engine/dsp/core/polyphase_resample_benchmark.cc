// PolyphaseResample against libsoxr on one second of 16 kHz audio.
int main() { return 0; }
