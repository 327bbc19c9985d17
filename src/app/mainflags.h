#pragma once

// The three flags the main window keeps for the other parts of the program.
struct MainFlags final {
    // The progress bar's maximum has already been taken from the browser for the current load.
    bool ProgressMaxSet = false;
    // The next completed page is not handed to the HTML editing control.
    bool SkipBodyCapture = false;
    // The main window has agreed to close; an error from now on ends the program at once.
    bool Closing = false;
};
