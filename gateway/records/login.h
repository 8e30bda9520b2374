#pragma once
// Request and reply records of the login operation(s).
