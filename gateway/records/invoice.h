#pragma once
// Request and reply records of the invoice operation(s).
