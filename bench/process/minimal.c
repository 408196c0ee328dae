/* The floor for a whole run: a static C program that reads its answers and
   writes a dialogue of the same size, started the same way as velq. */
#include <unistd.h>

int main(void) {
    static const char text[] =
        "Program calculates the VELQ equation on p 6-28 of The ZUFA Antenna Book.\r\n\r\n"
        "Frequency (Mhz): 7.15\r\nElement diameter (decimal inch): .064\r\n\r\n"
        "For reference, typical halfwave length, feet:  65.45454 \r\n"
        "Antenna length, percentage of half wave: 70\r\n"
        "Overall length of shortened dipole, feet:  45.81818 \r\n\r\n"
        "Placement of two coils along dipole, in percent: 50\r\n"
        "Distance in feet from center for each coil:  11.45455 \r\n\r\n"
        "Coil inductance, uH:  10.1277 \r\nCoil reactance, ohms:  455.0437 \r\n\r\n";
    char buffer[256];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    return write(1, text, sizeof text - 1) < 0;
}
