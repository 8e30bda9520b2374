#pragma once
// Request and reply records of the pay operation(s).
