#pragma once

/* What the session holder tells the process that started it, shared by the
 * holder (plain C) and PtySpawner. The holder writes records to descriptor 3:
 * one with the script's pid as soon as it has one, and one with an error
 * number when the script's program could not be started (fork or exec),
 * in either order. The descriptor reaches its end once the program runs or
 * has failed, so whoever reads until the end knows which. Each record is
 * written whole in one write, which a pipe never splits. */

enum { kSessionHolderReportDescriptor = 3 };

struct SessionHolderReport {
    int pid;   /* the script, which leads its own process group; 0 in an error record */
    int error; /* an errno value; 0 in the pid record */
};
