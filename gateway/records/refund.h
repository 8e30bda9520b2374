#pragma once
// Request and reply records of the refund operation(s).
