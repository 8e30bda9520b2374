#pragma once
// Request and reply records of the cert operation(s).
