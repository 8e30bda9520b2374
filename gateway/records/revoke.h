#pragma once
// Request and reply records of the revoke operation(s).
